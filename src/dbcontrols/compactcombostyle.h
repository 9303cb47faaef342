#pragma once

#include <QProxyStyle>

namespace tivelmar {

/// The platform's style with a narrower drop-down button and thinner inner margins for combo
/// boxes, so that a box a few letters wide (a two-letter state) shows its whole text.
class CompactComboStyle : public QProxyStyle {
    Q_OBJECT
public:
    CompactComboStyle();

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl part,
                         const QWidget *widget) const override;
};

} // namespace tivelmar
