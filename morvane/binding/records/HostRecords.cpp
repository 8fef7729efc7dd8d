// Compiles every record's layout checks into each build (the DLL's and the
// tests'), whether or not a rule of that build uses the record yet.
#include "morvane/binding/records/HostRecords.h"
