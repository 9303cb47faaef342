#pragma once

namespace tivelmar {

class ComponentRegistry;

/// Adds the toolkit's component classes (TLabel, TPanel, TGroupBox, TBitBtn, TImage, TStatusBar,
/// TMainMenu, TMenuItem, TTimer) to the registry.
void registerToolkitComponents(ComponentRegistry &registry);

} // namespace tivelmar
