#pragma once

namespace tivelmar {

class ComponentRegistry;

/// Adds the data store's components to a registry: "TTable", "TDataSource", "TFloatField",
/// "TStringField", "TDateField". A TTable made through the registry waits for loaded() before a
/// stored Active opens it.
void registerDataComponents(ComponentRegistry &registry);

} // namespace tivelmar
