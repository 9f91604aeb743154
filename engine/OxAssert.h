// Always-on assertions.
//
// The engine guards indices, ranges and object invariants with OX_ASSERT in
// every build type: a broken invariant is a programming error and ends the
// program with the condition's text. Input from files or users is checked
// with ordinary code and never reaches an assertion.
#pragma once

[[noreturn]] void oxAssertFailed(const char* condition, const char* file, int line);

#define OX_ASSERT(cond) ((cond) ? static_cast<void>(0) : ::oxAssertFailed(#cond, __FILE__, __LINE__))
