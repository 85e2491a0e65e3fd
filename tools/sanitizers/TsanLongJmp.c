/* Linked into every program of the tsan build that hosts Lua.
 *
 * Debian's Lua throws its errors with glibc's checked longjmp,
 * __longjmp_chk, which GCC's ThreadSanitizer does not intercept: the tool's
 * own copy of the call stack then keeps the frames of every function a Lua
 * error unwound, each error a binding raises makes it deeper, and after some
 * ten thousand errors its stack records fill the memory or overflow. Defined
 * here, the program's __longjmp_chk is the one Lua binds to; it goes through
 * the tool's longjmp, which unwinds that copy as the real jump does. */
#undef _FORTIFY_SOURCE
#include <setjmp.h>

__attribute__((noreturn, visibility("default"))) void __longjmp_chk(struct __jmp_buf_tag env[1], int value);

void __longjmp_chk(struct __jmp_buf_tag env[1], int value) {
    longjmp(env, value);
}
