/*
 * Holds just the component macro; the methods are inline in the class.
 */
#include "app/flow/DontDestroyOnLoadObject.h"

namespace ct {

CT_COMPONENT(DontDestroyOnLoadObject)

}  // namespace ct
