#pragma once

namespace tivelmar {

class ComponentRegistry;

/// Adds the data-bound controls (TDBEdit, TDBComboBox, TDBLookupComboBox, TDBRadioGroup) to the registry.
void registerDataControls(ComponentRegistry &registry);

} // namespace tivelmar
