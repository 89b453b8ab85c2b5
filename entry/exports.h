#ifndef DEZARAVU_EXPORTS_H
#define DEZARAVU_EXPORTS_H

/* The exports of libDEzAravu, for a host in C, C++ or any language that calls C. No Qt, no C++.

   Strings:
   - const char16_t *: NUL-terminated UTF-16. The host keeps ownership of what it passes.
   - ZmBSTR (OLE string, also the counted string of CambiarTamanoW): points at the UTF-16 characters of a
     block from malloc; the 32-bit byte count (twice the length) stands in the 4 bytes before the
     characters and a NUL follows them. A null ZmBSTR is the empty string. A ZmBSTR that the module hands
     out is freed with free((char *)s - 4).
   Texts longer than 32767 characters are refused.

   The module is loaded by one load export and unloaded by ZmUnLoadDll; a second load needs an unload
   first. A load that is refused or fails returns 0 and is cleaned up by ZmUnLoadDll. Resizes outside
   the loaded state are refused. Errors never cross this boundary as exceptions: each refusal or failure
   is written to the standard error as one line "DEzAravu: <text>" and, in a host that runs a
   QApplication, also shown in the module's error box (modal, closed by the user; with the environment
   variable ZM_BATCH_MESSAGES set it is written to the standard output instead). A host without any Qt
   application (a plain C program) gets one that the module runs from the load to the unload, on the
   offscreen platform when no display is set; its boxes only go to the standard error. The six identity
   exports work in any state. Everything runs on the host's user-interface thread. The library stays
   mapped after dlclose. */

#include <stdint.h>
#include <uchar.h>

#include "platform/rtl/callconv.h"

#if defined(_WIN32)
#ifdef ZM_BUILDING_DEZARAVU
#define ZM_EXPORT __declspec(dllexport)
#else
#define ZM_EXPORT __declspec(dllimport)
#endif
#else
#define ZM_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef char16_t *ZmBSTR;

/* The load. The first argument is not read. server is HOST:PORT of the application server;
   versionAndDate is the client's version and date joined by a ';'. Returns the process form's window
   (a WId), 0 when the load is refused or fails. */
ZM_EXPORT uintptr_t ZM_STDCALL ZmLoadDllW(int32_t reserved, const char16_t *protocol, const char16_t *alias,
                                          const char16_t *server, const char16_t *user,
                                          const char16_t *password, const char16_t *company,
                                          const char16_t *hostParams, const char16_t *versionAndDate);
ZM_EXPORT uintptr_t ZM_REGISTER ZmLoadDll(int32_t reserved, ZmBSTR protocol, ZmBSTR alias, ZmBSTR server,
                                          ZmBSTR user, ZmBSTR password, ZmBSTR company, ZmBSTR hostParams,
                                          ZmBSTR versionAndDate);
ZM_EXPORT void ZmUnLoadDll(void);

/* Resizes of the process form. CambiarTamanoW takes decimal integers as text; a text that is not one is
   reported and nothing is resized. */
ZM_EXPORT void ZM_REGISTER CambiarAltura(int32_t height);
ZM_EXPORT void ZM_REGISTER CambiarTamano(int32_t width, int32_t height);
ZM_EXPORT void ZM_STDCALL CambiarTamanoW(ZmBSTR width, ZmBSTR height);

/* Identity of the .NET-hosted application server: class identifier, programmatic identifier and public
   key token. The BSTR forms free the ZmBSTR in *value (if any) and store a new one. The W forms store
   and return a constant string of the module that the host must not free. */
ZM_EXPORT void ZM_REGISTER getServerGuidNet(ZmBSTR *value);
ZM_EXPORT void ZM_REGISTER getServerNameNet(ZmBSTR *value);
ZM_EXPORT void ZM_REGISTER getServerPublicT(ZmBSTR *value);
ZM_EXPORT const char16_t *ZM_STDCALL getServerGuidNetW(const char16_t **value);
ZM_EXPORT const char16_t *ZM_STDCALL getServerNameNetW(const char16_t **value);
ZM_EXPORT const char16_t *ZM_STDCALL getServerPublicTW(const char16_t **value);

#ifdef __cplusplus
}
#endif

#endif
