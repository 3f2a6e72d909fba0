/* Sends the window manager's close request (WM_DELETE_WINDOW) to a window,
 * as a window manager does when its close button is pressed; with --destroy
 * destroys the window instead (XDestroyWindow, as a window tool's "close"
 * does), without asking its client.
 * Usage: wm_delete [--destroy] WINDOW-ID (decimal or 0x hexadecimal) */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <xcb/xcb.h>

static xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), NULL);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return atom;
}

int main(int argc, char** argv)
{
    const int destroy = argc == 3 && strcmp(argv[1], "--destroy") == 0;
    if (argc != 2 + destroy) {
        fputs("usage: wm_delete [--destroy] WINDOW-ID\n", stderr);
        return 2;
    }
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fputs("wm_delete: cannot open the display\n", stderr);
        return 1;
    }
    const xcb_window_t window = (xcb_window_t)strtoul(argv[argc - 1], NULL, 0);
    xcb_client_message_event_t event;
    memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = Atom(c, "WM_PROTOCOLS");
    event.data.data32[0] = Atom(c, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_generic_error_t* error = xcb_request_check(
        c, destroy ? xcb_destroy_window_checked(c, window)
                   : xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_NO_EVENT, (const char*)&event));
    const int failed = error != NULL;
    if (error)
        fprintf(stderr, "wm_delete: X error %d\n", error->error_code);
    free(error);
    xcb_disconnect(c);
    return failed;
}
