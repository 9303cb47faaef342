#pragma once

#include <QComboBox>

namespace tivelmar {

/// A plain combo box that assistive technology names by its label and reads by its value (see
/// ComboAccessible), for windows that are not made from window definitions.
class NamedComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
};

} // namespace tivelmar
