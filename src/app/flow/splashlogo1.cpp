#include "app/flow/splashlogo1.h"

namespace ct {

CT_COMPONENT(splashlogo1)

}  // namespace ct
