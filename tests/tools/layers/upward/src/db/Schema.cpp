// A gateway file reaching up into the data module.
#include "db/Database.h"
#include "core/TDM.h"
