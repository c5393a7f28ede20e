#include "flow/register.h"

#include "flow/LoadLevel.h"
#include "flow/Loading.h"
#include "flow/LoadingProgress.h"
#include "flow/appOpenad.h"
#include "flow/loadd.h"
#include "flow/preloading.h"
#include "flow/startload.h"
#include "platform/core/statics.h"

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
    engine::statics().add("appOpenad", "instance", &appOpenad::instance);
    engine::statics().add("Loading", "instance", &Loading::instance);
}

} // namespace game
