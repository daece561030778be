// The C entry points of the Profibus adapter library "profi32sv955" as this program calls
// them. CProfibusPort resolves them at run time; the adapter library in sim/ exports them
// with exactly these signatures (extern "C", default visibility).
//
// Results: zero means failure unless said otherwise.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Status handler: the library reports its bus status (0 = ready); `unused` carries nothing
// the program relies on; `context` is the pointer given to StatusCallback.
typedef void (*Profi32StatusHandler)(unsigned char status, int unused, void* context);

// Data handler: an SDA telegram arrived from station `source`; `data` holds `length` bytes
// and is valid during the call only. Returns 0. Called on the library's own thread.
typedef int (*Profi32DataHandler)(unsigned char source, int length, const unsigned char* data,
                                  void* context);

// "ProfibusInit": own station address 0..126, baud-rate code 1..5 (1 = 9.6 kBd,
// 2 = 19.2 kBd, 3 = 93.75 kBd, 4 = 187.5 kBd, 5 = 500 kBd), reserved = 0. Non-zero = ready.
typedef int (*Profi32Init)(unsigned char ownAddress, unsigned char baudCode, int reserved);

// "Get_all": asks `station` (0..126) for its diagnosis into `buffer` of `size` bytes
// (the program passes 250 and 250). Returns 0x20 when the station is present.
typedef int (*Profi32GetAll)(unsigned char* buffer, int station, int size);

// "SDASend": sends `length` bytes of `telegram` to `destination` (0..126) with the SDA
// service; the program passes mode 0 and both service access points 128. Positive = sent.
typedef int (*Profi32SdaSend)(int destination, int mode, int localSap, int remoteSap, int length,
                              const unsigned char* telegram);

// "SDACallback": registers the data handler for telegrams on service access point `sap`
// (the program passes 128) with its context pointer. Non-zero = registered.
typedef int (*Profi32SdaCallback)(Profi32DataHandler handler, int sap, void* context);

// "StatusCallback": registers the status handler with its context pointer.
// Non-zero = registered.
typedef int (*Profi32StatusCallback)(Profi32StatusHandler handler, void* context);

#ifdef __cplusplus
}
#endif

// File name the dynamic loader is asked for.
#define PROFI32_LIBRARY_NAME "libprofi32sv955.so"
// Environment variable naming another library file (a path) to load instead; tests and the
// demo point it at the library they built.
#define PROFI32_LIBRARY_ENV "PENDRAVISOR_PROFI32"

#define PROFI32_SYM_INIT "ProfibusInit"
#define PROFI32_SYM_GET_ALL "Get_all"
#define PROFI32_SYM_SDA_SEND "SDASend"
#define PROFI32_SYM_SDA_CALLBACK "SDACallback"
#define PROFI32_SYM_STATUS_CALLBACK "StatusCallback"
