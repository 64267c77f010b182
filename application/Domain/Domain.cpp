// The application's domain records are header-only values; this unit gives the
// library an object file of its own.
#include "Domain/OrvaneGenerationState.h"
#include "Domain/OrvaneOutputPhase.h"
#include "Domain/OrvaneRoute.h"
#include "Domain/OrvaneTriggerPhase.h"
#include "Domain/PreparedContentEvent.h"
