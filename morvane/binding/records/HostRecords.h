// Every host record, for code that needs several of them.
#pragma once
#include "morvane/binding/records/ClientRecords.h"
#include "morvane/binding/records/Creation.h"
#include "morvane/binding/records/DataTables.h"
#include "morvane/binding/records/Damage.h"
#include "morvane/binding/records/FunctionTables.h"
#include "morvane/binding/records/GameInstance.h"
#include "morvane/binding/records/Grids.h"
#include "morvane/binding/records/PlayerData.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/binding/records/TypeData.h"
#include "morvane/binding/records/Unit.h"
#include "morvane/binding/records/UnitEvents.h"
