/*
 * Adds the flow behaviours to the engine's registry, each under a name equal to its class name; a
 * new flow behaviour needs its own line in register_flow.
 */
#include "flow/register.h"

#include "flow/LoadLevel.h"
#include "flow/Loading.h"
#include "flow/LoadingProgress.h"
#include "flow/appOpenad.h"
#include "flow/loadd.h"
#include "flow/preloading.h"
#include "flow/startload.h"

namespace game {

void register_flow(engine::Registry& r)
{
    r.add<startload>("startload");
    r.add<preloading>("preloading");
    r.add<loadd>("loadd");
    r.add<LoadLevel>("LoadLevel");
    r.add<appOpenad>("appOpenad");
    r.add<Loading>("Loading");
    r.add<LoadingProgress>("LoadingProgress");
}

} // namespace game
