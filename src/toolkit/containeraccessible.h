#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace tivelmar {

/// What assistive technology reads of the group boxes: a group box (TGroupBox, GroupingBox) is a
/// grouping named once by its caption, trimmed, and does not label each of its controls by that
/// caption as well; the inside of a GroupingBox is a nameless filler.
QAccessibleInterface *containerAccessible(const QString &className, QObject *object);

} // namespace tivelmar
