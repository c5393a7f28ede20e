// src/platform/core/assert.h
#pragma once

namespace engine::detail {
// Logs the broken invariant; aborts in debug builds, returns in release so
// the caller can fall back to a safe value.
void assert_failed(const char* expr, const char* file, int line);
} // namespace engine::detail

#define DA_ASSERT(expr) ((expr) ? (void)0 : ::engine::detail::assert_failed(#expr, __FILE__, __LINE__))
