#pragma once

#include "core/component.h"

#include <QObject>
#include <QTimer>

namespace tivelmar {

/// A clock that ticks on the user-interface thread. It counts from the moment its tick handler
/// is bound (while the definition loads), as long as it is enabled with an interval above zero.
/// Ticks that fall due while the thread is busy are handled once.
class TTimer : public QObject, public Component {
    Q_OBJECT
    Q_PROPERTY(int Interval READ interval WRITE setInterval)
    Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
public:
    explicit TTimer(QObject *parent = nullptr);
    int interval() const { return m_timer.interval(); }
    void setInterval(int milliseconds);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isCounting() const { return m_timer.isActive(); }
    /// Starts counting; throws EOutOfResources ("Not enough timers available") when refused.
    void eventBound(const QByteArray &event) override;

signals:
    void OnTimer();

private:
    void update();
    QTimer m_timer;
    bool m_enabled = true;
    bool m_bound = false;
};

} // namespace tivelmar
