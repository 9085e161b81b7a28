// The engine core: objects, components, transforms, time, sequences, scenes, reflection, log.
// Gameplay code includes this and the other platform/*.h headers, never a backend.
#pragma once

#include "core/AnimationCurve.h"
#include "core/Asset.h"
#include "core/Component.h"
#include "core/Event.h"
#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Object.h"
#include "core/Schema.h"
#include "core/Script.h"
#include "core/Task.h"
#include "core/Transform.h"
#include "core/World.h"
#include "math.h"
