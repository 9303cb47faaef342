#pragma once

#include "core/component.h"

#include <QVariantList>
#include <QWidget>
#include <vector>

class QLabel;
class QSizeGrip;

namespace tivelmar {

/// A status bar of panels, each with a width, an alignment and a text, all with a lowered bevel,
/// and a size grip at the right end. Assistive technology sees a status bar whose panels are
/// labels, so their texts are read out. A bar narrower than its panels' widths (a small screen at
/// a large scale) narrows its panels, each no further than its text while the room allows, so
/// that no panel covers another.
class TStatusBar : public QWidget, public Component {
    Q_OBJECT
    /// A list of { "Width": n, "Alignment": "taCenter" | "taLeftJustify" | "taRightJustify", "Text": s }.
    Q_PROPERTY(QVariantList Panels READ panels WRITE setPanels)
public:
    explicit TStatusBar(QWidget *parent = nullptr);
    QVariantList panels() const { return m_panels; }
    /// Throws EReadError for an unknown alignment.
    void setPanels(const QVariantList &panels);
    int panelCount() const { return int(m_labels.size()); }
    QString panelText(int index) const;
    void setPanelText(int index, const QString &text);
    QLabel *panel(int index) const { return m_labels.at(size_t(index)); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placePanels();

    QVariantList m_panels;
    std::vector<QLabel *> m_labels;
    std::vector<int> m_widths;   // as designed
    QSizeGrip *m_grip = nullptr; // owned by the bar
};

} // namespace tivelmar
