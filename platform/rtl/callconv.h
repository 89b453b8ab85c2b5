#pragma once

/* Calling conventions of the host's exports. The host is a 32-bit Windows program: it calls some exports
   with stdcall and others with its run-time's register convention (arguments 1 to 3 in EAX, EDX, ECX, the
   callee removes the stack part). 64-bit Linux has one convention, so both macros are empty there.
   Plain C: the public export header includes this file. */

#if defined(_WIN32) && !defined(_WIN64)
#define ZM_STDCALL __stdcall
#if defined(ZM_REGISTER_CONVENTION)
/* A compiler of the host's run-time names its register convention itself (-DZM_REGISTER_CONVENTION=...). */
#define ZM_REGISTER ZM_REGISTER_CONVENTION
#elif defined(__GNUC__)
/* Same registers and callee clean-up, but a stack part in C order: right only for exports of up to
   three arguments, so ZmLoadDll needs the run-time's own compiler. */
#define ZM_REGISTER __attribute__((regparm(3), stdcall))
#else
#error "no register calling convention for this compiler: define ZM_REGISTER_CONVENTION"
#endif
#else
#define ZM_STDCALL
#define ZM_REGISTER
#endif
