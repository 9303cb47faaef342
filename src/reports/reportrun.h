#pragma once

#include <QPointer>
#include <QWidget>

namespace tivelmar {

class TRvTableConnection;
struct ReportDefinition;

/// One run of a report with the engine's own windows: "Output Options" (modal), "Report Status"
/// (not modal; the event loop keeps running between pages), then the preview, the printer or
/// the file. Cancelling either window ends the run quietly. Errors propagate after the
/// connection's table has been restored and any unfinished file removed. statusWindow, when
/// given, points at the status window while it is shown.
namespace ReportRun {
void run(const ReportDefinition &report, TRvTableConnection &connection,
         QPointer<QWidget> *statusWindow = nullptr);
}

} // namespace tivelmar
