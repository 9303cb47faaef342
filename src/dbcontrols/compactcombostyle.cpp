/*
 * Lays out the arrow and edit field of a combo box with fixed widths, leaving all other parts and
 * controls to the base style.
 */
#include "dbcontrols/compactcombostyle.h"

#include <QStyleOptionComplex>

namespace tivelmar {

namespace {

constexpr int arrowWidth = 14;
constexpr int frameWidth = 2;

} // namespace

// No base style given: the proxy follows the application's style and owns nothing.
CompactComboStyle::CompactComboStyle() = default;

QRect CompactComboStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                        SubControl part, const QWidget *widget) const
{
    if (control != CC_ComboBox || !option)
        return QProxyStyle::subControlRect(control, option, part, widget);
    const QRect box = option->rect;
    QRect rect;
    switch (part) {
    case SC_ComboBoxArrow:
        // QRect::right() is left + width - 1, hence the + 1: a box at 0 that is 60 wide has its
        // arrow at 46 to 59.
        rect = QRect(box.right() - arrowWidth + 1, box.top(), arrowWidth, box.height());
        break;
    case SC_ComboBoxEditField:
        // The same box gets an edit field 44 wide, from 2 to 45, ending right beside the arrow.
        rect = QRect(box.left() + frameWidth, box.top() + frameWidth, box.width() - arrowWidth - frameWidth,
                     box.height() - 2 * frameWidth);
        break;
    default:
        return QProxyStyle::subControlRect(control, option, part, widget);
    }
    // Mirrors the rectangle for right-to-left layouts, where the arrow sits on the left.
    return visualRect(option->direction, box, rect);
}

} // namespace tivelmar
