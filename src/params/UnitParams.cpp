#include "UnitParams.h"

TParamData LoadParams() { return {}; }

void SaveParams(const TParamData&, QString& ErrorText) { ErrorText = QStringLiteral("not built yet"); }

TPortalSettings LoadPortalSettings() { return {}; }
