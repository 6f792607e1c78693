#include "protocol/plan_templates.h"
