#include "data/datacomponents.h"

#include "core/componentregistry.h"
#include "data/tdatasource.h"
#include "data/tfield.h"
#include "data/ttable.h"

namespace tivelmar {

namespace {

// A cursor read from a window definition: its stored Active waits for the end of loading.
class DefinedTable : public TTable {
public:
    explicit DefinedTable(QObject *parent)
        : TTable(parent)
    {
        beginLoading();
    }
};

} // namespace

void registerDataComponents(ComponentRegistry &registry)
{
    registry.add<DefinedTable>(QStringLiteral("TTable"));
    registry.add<TDataSource>(QStringLiteral("TDataSource"));
    registry.add<TFloatField>(QStringLiteral("TFloatField"));
    registry.add<TStringField>(QStringLiteral("TStringField"));
    registry.add<TDateField>(QStringLiteral("TDateField"));
}

} // namespace tivelmar
