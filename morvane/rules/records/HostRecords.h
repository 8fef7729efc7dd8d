// Every host record, for code that needs several of them.
#pragma once
#include "morvane/rules/records/Creation.h"
#include "morvane/rules/records/DataTables.h"
#include "morvane/rules/records/Damage.h"
#include "morvane/rules/records/FunctionTables.h"
#include "morvane/rules/records/GameInstance.h"
#include "morvane/rules/records/Grids.h"
#include "morvane/rules/records/PlayerData.h"
#include "morvane/rules/records/StatList.h"
#include "morvane/rules/records/TypeData.h"
#include "morvane/rules/records/Unit.h"
#include "morvane/rules/records/UnitEvents.h"
