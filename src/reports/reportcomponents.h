#pragma once

namespace tivelmar {

class ComponentRegistry;

/// Adds the report components to a registry: "TRvProject", "TRvTableConnection".
void registerReportComponents(ComponentRegistry &registry);

} // namespace tivelmar
