/* The input devices and window list of the end-to-end tests on KDE Plasma,
 * through KWin's fake input and window management, which KWin offers only
 * to a program a desktop file authorises (tests/scripts/with-kwin.sh writes
 * one for this program).
 *
 *   kde_input                 holds a fake input device for the session
 *   kde_input key N           types the key of evdev code N once
 *   kde_input pointer X Y     moves the pointer to X,Y of the screen
 *   kde_input button B 1|0    presses or releases the button of evdev code B
 *   kde_input windows         one line per window: "APP_ID X Y W H ACTIVE ABOVE"
 *
 * The first form prints "ready" once KWin has the device (which also gives
 * the seat its keyboard and pointer), then holds it until the compositor goes
 * or the process is ended. */

#include "fake-input-client.h"
#include "plasma-window-management-client.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

/* Both stay null until the registry announces a global of a high enough version, which main checks
   after its first roundtrip. */
static struct org_kde_kwin_fake_input* input;
static struct org_kde_plasma_window_management* windows;

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version)
{
    (void)data;
    /* Binding above the version the compositor announced is a protocol error that ends the
       connection, so an older offer is passed over and the pointer stays null. */
    if (!strcmp(interface, org_kde_kwin_fake_input_interface.name) && version >= 4)
        input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
    else if (!strcmp(interface, org_kde_plasma_window_management_interface.name) && version >= 6)
        windows = wl_registry_bind(registry, name, &org_kde_plasma_window_management_interface,
                                   version < 12 ? version : 12);
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

/* --- The window list ------------------------------------------------------ */

struct window {
    /* Holds 127 bytes and the closing zero; snprintf cuts a longer id. */
    char app_id[128];
    int x, y;
    unsigned width, height;
    /* known is set once the window's initial state is complete; main lists no window without it. */
    int active, above, known;
};
/* Each listener is handed the address of its element here, so the elements must not move while
   events can still arrive. */
static struct window seen[64];
static int seen_count;

/* libwayland aborts the program when an event arrives whose listener entry is null, so events of
   no interest need a handler too. IGNORE casts this one to the signature each entry expects. */
static void nothing(void) {}
#define IGNORE(...) ((void (*)(__VA_ARGS__))nothing)

static void title(void* data, struct org_kde_plasma_window* w, const char* text)
{
    (void)data, (void)w, (void)text;
}
static void app_id(void* data, struct org_kde_plasma_window* w, const char* id)
{
    (void)w;
    snprintf(((struct window*)data)->app_id, sizeof((struct window*)data)->app_id, "%s", id);
}
/* The flags are the whole state as a bit mask, so both fields are set anew each time and a cleared
   bit turns its field back to 0. */
static void state(void* data, struct org_kde_plasma_window* w, uint32_t flags)
{
    (void)w;
    ((struct window*)data)->active = (flags & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE) != 0;
    ((struct window*)data)->above =
        (flags & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_KEEP_ABOVE) != 0;
}
static void initial_state(void* data, struct org_kde_plasma_window* w)
{
    (void)w;
    ((struct window*)data)->known = 1;
}
static void geometry(void* data, struct org_kde_plasma_window* w, int32_t x, int32_t y,
                     uint32_t width, uint32_t height)
{
    (void)w;
    struct window* win = data;
    win->x = x, win->y = y, win->width = width, win->height = height;
}

static const struct org_kde_plasma_window_listener window_listener = {
    .title_changed = title,
    .app_id_changed = app_id,
    .state_changed = state,
    .virtual_desktop_changed = IGNORE(void*, struct org_kde_plasma_window*, int32_t),
    .themed_icon_name_changed = IGNORE(void*, struct org_kde_plasma_window*, const char*),
    .unmapped = IGNORE(void*, struct org_kde_plasma_window*),
    .initial_state = initial_state,
    .parent_window = IGNORE(void*, struct org_kde_plasma_window*, struct org_kde_plasma_window*),
    .geometry = geometry,
    .icon_changed = IGNORE(void*, struct org_kde_plasma_window*),
    .pid_changed = IGNORE(void*, struct org_kde_plasma_window*, uint32_t),
    .virtual_desktop_entered = IGNORE(void*, struct org_kde_plasma_window*, const char*),
    .virtual_desktop_left = IGNORE(void*, struct org_kde_plasma_window*, const char*),
    .application_menu = IGNORE(void*, struct org_kde_plasma_window*, const char*, const char*),
    .activity_entered = IGNORE(void*, struct org_kde_plasma_window*, const char*),
    .activity_left = IGNORE(void*, struct org_kde_plasma_window*, const char*),
    .resource_name_changed = IGNORE(void*, struct org_kde_plasma_window*, const char*),
};

/* Announces a window by id only. Asking for its object here is what makes the compositor send the
   details, which the window listener writes into the next free element of seen. Once all 64 are
   taken, further windows are left out. */
static void window(void* data, struct org_kde_plasma_window_management* manager, uint32_t id)
{
    (void)data;
    if (seen_count == (int)(sizeof seen / sizeof seen[0]))
        return;
    struct org_kde_plasma_window* w = org_kde_plasma_window_management_get_window(manager, id);
    org_kde_plasma_window_add_listener(w, &window_listener, &seen[seen_count++]);
}

static const struct org_kde_plasma_window_management_listener manager_listener = {
    .show_desktop_changed = IGNORE(void*, struct org_kde_plasma_window_management*, uint32_t),
    .window = window,
    .stacking_order_changed =
        IGNORE(void*, struct org_kde_plasma_window_management*, struct wl_array*),
    .stacking_order_uuid_changed =
        IGNORE(void*, struct org_kde_plasma_window_management*, const char*),
    .window_with_uuid =
        IGNORE(void*, struct org_kde_plasma_window_management*, uint32_t, const char*),
};

int main(int argc, char** argv)
{
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "kde_input: no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    /* The globals are announced by events, so the two pointers can only be judged after this wait
       for the compositor to have answered. */
    wl_display_roundtrip(display);
    if (!input || !windows) {
        fprintf(stderr, "kde_input: KWin offers no fake input or window list to this program\n");
        return 1;
    }
    /* No argument gives an empty verb, which matches none of the names below and falls through to
       the argc == 1 form. */
    const char* verb = argc > 1 ? argv[1] : "";
    if (!strcmp(verb, "windows")) {
        /* This form sends no input, so it runs and returns before the authentication below. */
        org_kde_plasma_window_management_add_listener(windows, &manager_listener, NULL);
        /* Two roundtrips, as the list arrives in two steps: the first brings the window ids, whose
           handler requests each window, and the second brings those windows' details up to their
           initial state. With one alone, windows would still be unknown and go unprinted. */
        wl_display_roundtrip(display);
        wl_display_roundtrip(display);
        for (int i = 0; i < seen_count; ++i) {
            /* The dash keeps seven columns when a window has no app id: an active one at 10,20 of
               300 by 200, not kept above, prints "- 10 20 300 200 1 0". */
            if (seen[i].known)
                printf("%s %d %d %u %u %d %d\n", seen[i].app_id[0] ? seen[i].app_id : "-",
                       seen[i].x, seen[i].y, seen[i].width, seen[i].height, seen[i].active,
                       seen[i].above);
        }
        return 0;
    }
    /* KWin ignores input from a client that has not authenticated, so this precedes every input
       request. */
    org_kde_kwin_fake_input_authenticate(input, "tests", "end-to-end tests");
    if (!strcmp(verb, "key") && argc == 3) {
        /* The release follows at once, so that the key is not left held down and repeating. */
        org_kde_kwin_fake_input_keyboard_key(input, (uint32_t)atoi(argv[2]), 1);
        org_kde_kwin_fake_input_keyboard_key(input, (uint32_t)atoi(argv[2]), 0);
    } else if (!strcmp(verb, "pointer") && argc == 4) {
        /* The protocol carries coordinates as fixed point numbers with 8 fractional bits: 100 is
           sent as 25600. */
        org_kde_kwin_fake_input_pointer_motion_absolute(input, wl_fixed_from_int(atoi(argv[2])),
                                                        wl_fixed_from_int(atoi(argv[3])));
    } else if (!strcmp(verb, "button") && argc == 4) {
        org_kde_kwin_fake_input_button(input, (uint32_t)atoi(argv[2]), (uint32_t)atoi(argv[3]));
    } else if (argc == 1) {
        /* Waits until KWin has handled the requests so far, so that "ready" is not printed ahead
           of the device. */
        wl_display_roundtrip(display);
        printf("ready\n");
        /* Output to a pipe is buffered in full, and the loop below would keep "ready" from a
           waiting test. */
        fflush(stdout);
        /* Blocks for events and returns -1 once the connection is gone. The device lives as long
           as this connection. */
        while (wl_display_dispatch(display) != -1) {
        }
        return 0;
    } else {
        /* A known verb with the wrong number of arguments lands here too; status 2 tells this from
           the failures to connect. */
        fprintf(stderr, "kde_input: unknown request\n");
        return 2;
    }
    /* Requests are only queued in the client until flushed. Without this roundtrip the process
       could exit before KWin had received them. */
    wl_display_roundtrip(display);
    return 0;
}
