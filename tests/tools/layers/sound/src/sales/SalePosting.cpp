// An area using another area and everything below.
#include "members/MemberArchive.h"
#include "core/TDM.h"
#include "framework/IniFile.h"
#include "db/Database.h"
#include "SaleLine.h"
