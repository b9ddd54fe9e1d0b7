/* Virtual MIDI ports on a user-space bus shared by every process of the user.
 *
 * Ports are registered in the bus directory (BMIDI_BUS_DIR, else $XDG_RUNTIME_DIR/bmidi, else
 * /tmp/bmidi-<uid>), grouped by owner and indexed per owner in order of creation; removing a port
 * closes up the indexes after it. Ports outlive the process that added them.
 *
 * A port has two sides. The owner side connects in mode 1 (the owner sends, every reader of the
 * application side receives) or in mode 2 (the owner receives what applications write). A port
 * carries data one way at a time: while a process holds it in mode 2, every other connection is
 * refused; while it is held in mode 1, a mode-2 connection is refused. Several mode-1 senders may
 * share a port.
 *
 * The bus fails closed: a bus folder that is not the user's own (another owner, writable by
 * others, a symbolic link) is not used; a registry that does not read back exactly as this
 * library writes it is never rewritten; a removal touches only the named owner's ports.
 * BMIDI_GetLastError says why a call failed.
 *
 * Texts are zero-terminated UTF-8 without control characters. All calls are thread-safe. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

#define BMIDI_EXPORT __attribute__((visibility("default")))

    /* Results of BMIDI_Connect and of the application-side calls. */
    enum
    {
        BMIDI_OK = 0,
        BMIDI_ERR_NO_BUS = 1,   /* the bus directory is absent and cannot be created */
        BMIDI_ERR_NO_PORT = 2,  /* no port with that owner and index, or with that name */
        BMIDI_ERR_REFUSED = 3,  /* the port is held in the other direction */
        BMIDI_ERR_SYSTEM = 4,   /* the operating system refused a resource */
        BMIDI_ERR_ARGUMENT = 5, /* a null or malformed argument */
        BMIDI_ERR_EXISTS = 6,   /* the owner already has a port with that name */
        BMIDI_ERR_DAMAGED = 7,  /* the bus's registry does not read back as written; nothing was changed */
        BMIDI_ERR_BUSY = 8      /* another process held the bus's lock for seconds; nothing was changed */
    };

    enum
    {
        BMIDI_MODE_SEND = 1,   /* the owner sends, applications read */
        BMIDI_MODE_RECEIVE = 2 /* applications write, the owner receives */
    };

/* Size of the record BMIDI_GetPortInfo writes. */
#define BMIDI_PORT_INFO_SIZE 240

    /* Called on a thread of the library for every message written to a port connected in mode 2.
     * The first argument is the connection handle. */
    typedef void (*BMIDI_ReceiveCallback)(void* connection, const unsigned char* bytes, int32_t count,
                                          void* user);

    /* Non-zero when the bus directory exists or could be created, and is the user's own. */
    BMIDI_EXPORT int BMIDI_IsBusInstalled(void);

    /* Index of the owner's port with that name; negative when there is none. */
    BMIDI_EXPORT int BMIDI_GetPortIndexByName(const char* owner, const char* portName);

    /* Adds a port under the owner; writes its index to *newIndex when newIndex is not null (-1 on
     * failure). Returns BMIDI_OK, or BMIDI_ERR_EXISTS when a port of that owner has that name,
     * BMIDI_ERR_NO_BUS, BMIDI_ERR_DAMAGED, BMIDI_ERR_BUSY, or BMIDI_ERR_ARGUMENT for an empty owner
     * or name, or a text that is not UTF-8 or holds a control character. A new port's id is above
     * every id in use. */
    BMIDI_EXPORT int BMIDI_AddPort(const char* owner, const char* portName, const char* secondName,
                                   int* newIndex);

    /* Connects to the owner's port with that index. Mode 1 takes no callback. On success returns 0 and
     * writes the connection handle to *handleCell. */
    BMIDI_EXPORT int BMIDI_Connect(const char* owner, int portIndex, int mode, BMIDI_ReceiveCallback callback,
                                   void* user, void** handleCell);

    /* Delivers one message (1 to 65536 bytes) to every current reader of a port connected in mode 1,
     * in order per sending thread; safe from several threads at once. A send never waits for a
     * reader: each reader has a queue of its own (the system's socket buffer, several hundred short
     * messages), and a reader whose queue is full loses the message, which is counted (see
     * BMIDI_GetLostCount and BMIDI_AppGetLostCount); the other readers do not notice. A reader
     * whose process has gone is forgotten. Returns BMIDI_ERR_NO_PORT once the port was removed. */
    BMIDI_EXPORT int BMIDI_Send(void* handle, const unsigned char* bytes, int count);

    /* Messages sent through a mode-1 connection that readers lost because their queues were full,
     * counted once per reader; 0 for a null handle or a mode-2 connection. */
    BMIDI_EXPORT int64_t BMIDI_GetLostCount(void* handle);

    /* Ends a connection; a null handle is ignored. In mode 2 no callback runs once this returns
     * (called from the callback itself, it returns at once and no further callback starts). */
    BMIDI_EXPORT void BMIDI_Disconnect(void* handle, int mode);

    /* Removes the owner's port with that index from the bus; the indexes after it move down by one.
     * Connections to it stay valid but carry nothing more. Only that port's record and folder are
     * touched. */
    BMIDI_EXPORT int BMIDI_RemovePort(const char* owner, int portIndex);

    /* Number of ports under the owner (0 when the bus is missing or its registry is damaged). */
    BMIDI_EXPORT int BMIDI_GetPortCount(const char* owner);

    /* Writes "owner\tindex\tname\tsecond name" (zero-terminated, cut to fit) to a 240-byte buffer;
     * an empty text when there is no such port. */
    BMIDI_EXPORT int BMIDI_GetPortInfo(const char* owner, int portIndex, char* buffer);

    /* The library's version: major * 10000 + minor * 100 + patch. */
    BMIDI_EXPORT int BMIDI_GetVersion(void);

    /* Why the last failed call on this thread failed, in words that name the file or folder at
     * fault; an empty text when it did not fail. Valid until the thread's next call. */
    BMIDI_EXPORT const char* BMIDI_GetLastError(void);

    /* ---- Application side: what other programs use to talk to a port's owner ---- */

    typedef struct BMIDI_AppConnection BMIDI_AppConnection;

    /* Called on a thread of the library for every message the port's owner sends. */
    typedef void (*BMIDI_AppReceiveCallback)(const unsigned char* bytes, int32_t count, void* user);

    /* Calls visit once per port on the bus, owners in name order, ports in index order.
     * Returns the number of ports visited, or -1 when the bus cannot be read (BMIDI_GetLastError
     * says why). */
    typedef void (*BMIDI_PortVisitor)(const char* owner, int portIndex, const char* portName, void* user);
    BMIDI_EXPORT int BMIDI_AppListPorts(BMIDI_PortVisitor visit, void* user);

    /* Opens the named port (first match over all owners) to read what its owner sends in mode 1.
     * The callback may run as soon as this returns. Null on failure, with the reason in *error:
     * BMIDI_ERR_REFUSED while the owner holds the port in mode 2 (it carries nothing to read). */
    BMIDI_EXPORT BMIDI_AppConnection*
    BMIDI_AppOpenReader(const char* portName, BMIDI_AppReceiveCallback callback, void* user, int* error);

    /* Opens the named port to write to its owner's mode-2 connection. Null on failure. */
    BMIDI_EXPORT BMIDI_AppConnection* BMIDI_AppOpenWriter(const char* portName, int* error);

    /* Writes one message to the owner; BMIDI_ERR_REFUSED when nobody holds the port in mode 2,
     * BMIDI_ERR_SYSTEM when the owner stopped reading and the message was dropped. */
    BMIDI_EXPORT int BMIDI_AppWrite(BMIDI_AppConnection* connection, const unsigned char* bytes, int count);

    /* Messages a reader lost because it fell behind its port's owners. A loss is learnt with the
     * next message that reaches the reader, and is counted before that message's callback runs. */
    BMIDI_EXPORT int64_t BMIDI_AppGetLostCount(BMIDI_AppConnection* connection);

    /* Closes a reader or writer. For a reader no callback runs once this returns. */
    BMIDI_EXPORT void BMIDI_AppClose(BMIDI_AppConnection* connection);

#ifdef __cplusplus
}
#endif
