#include "db/Dialect.h"
