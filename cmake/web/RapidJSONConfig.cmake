# RapidJSON for the web build (header-only), with the variables Debian's package sets.
set(RAPIDJSON_INCLUDE_DIRS "${DA_WEB_PREFIX}/include")
set(RapidJSON_INCLUDE_DIRS "${DA_WEB_PREFIX}/include")
set(RapidJSON_FOUND TRUE)
