#pragma once

#include <QString>

namespace tivelmar {

class TForm;

/// Reads a window definition (JSON) into a window: makes the components in declaration order,
/// sets their stored settings, binds events to the window's handler slots, sets references
/// (queuing those to other windows on the application's pending list), tells every component
/// that loading is complete, and sets the tab order.
namespace FormLoader {

/// Throws EReadError naming the definition and the problem (malformed JSON, unknown class,
/// property, handler or component, a value a property refuses); exceptions of the components'
/// loaded() hooks propagate unchanged.
void load(TForm &form, const QString &definitionPath);

} // namespace FormLoader
} // namespace tivelmar
