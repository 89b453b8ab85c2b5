#include "squery.h"
