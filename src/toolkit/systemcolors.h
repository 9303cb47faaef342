#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace tivelmar {

/// The colour a system-colour name of the window definitions ("clBtnFace", "cl3DLight") stands
/// for in the current palette; an invalid colour for an unknown name.
QColor systemColor(const QString &name);
/// Paints the widget's background in that colour. Throws EReadError for an unknown name.
void setBackgroundColor(QWidget &widget, const QString &name);

} // namespace tivelmar
