#pragma once

#include "data/datalink.h"
#include "data/tfield.h"

#include <QStringList>
#include <functional>

namespace tivelmar::test {

/// A data link that notes what it is told, and can act (or throw) when asked to write its
/// pending value.
class RecordingLink : public DataLink {
public:
    QStringList events;
    std::function<void()> onUpdateData;

    void activeChanged() override { events.append(QStringLiteral("active")); }
    void editingChanged() override { events.append(QStringLiteral("editing")); }
    void recordChanged() override { events.append(QStringLiteral("record")); }
    void fieldChanged(TField *field) override
    {
        events.append(QStringLiteral("field:") + field->fieldName());
    }
    void updateData() override
    {
        events.append(QStringLiteral("update"));
        if (onUpdateData)
            onUpdateData();
    }
    int count(const QString &event) const { return int(events.count(event)); }
};

} // namespace tivelmar::test
