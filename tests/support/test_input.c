/* The input devices of the Wayland end-to-end tests.
 *
 *   test_input          holds a pointer and a keyboard for the session
 *   test_input pointer  holds a pointer only: a seat with no keyboard yet
 *   test_input key N    types the key of evdev code N once
 *   test_input move X Y moves the pointer to X,Y of a 1280x800 output, as a
 *                       real pointer does, also while a button is held
 *                       (sway's `cursor set` then tells the window nothing)
 *
 * A compositor started without input devices has no pointer on its seat, and
 * moves and clicks asked of it (swaymsg seat seat0 cursor ...) reach no
 * client; holding a virtual pointer gives the seat one. It has no keyboard
 * either, as no desktop has: the first virtual keyboard would then add one,
 * and keys sent before the clients have taken their keyboard are lost. So the
 * first form holds a keyboard too, sending nothing on it; it prints "ready"
 * once the compositor has both, then holds them until the compositor goes or
 * the process is ended. The second holds a pointer only, for a session whose
 * first keyboard is the program's own. The third types on the same US keymap, with real
 * timestamps (GTK drops keys stamped 0). */

#define _GNU_SOURCE
#include "virtual-keyboard-unstable-v1-client.h"
#include "wlr-virtual-pointer-unstable-v1-client.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

static struct wl_seat* seat;
static struct zwlr_virtual_pointer_manager_v1* manager;
static struct zwp_virtual_keyboard_manager_v1* keyboards;

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version)
{
    (void)data;
    (void)version;
    if (!strcmp(interface, wl_seat_interface.name) && !seat)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (!strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name))
        manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
    else if (!strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name))
        keyboards = wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

/* A US keymap in a file, for the keyboard's keymap request; -1 on failure. */
static int keymap_file(uint32_t* size)
{
    struct xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const struct xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
    struct xkb_keymap* keymap =
        context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : NULL;
    char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : NULL;
    int fd = text ? memfd_create("test-keymap", MFD_CLOEXEC) : -1;
    if (fd >= 0) {
        *size = (uint32_t)strlen(text) + 1;
        if (write(fd, text, *size) != (ssize_t)*size) {
            close(fd);
            fd = -1;
        }
    }
    free(text);
    if (keymap)
        xkb_keymap_unref(keymap);
    if (context)
        xkb_context_unref(context);
    return fd;
}

static uint32_t now_ms(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

/* Says the devices are there, and keeps them until the compositor goes. */
static int hold(struct wl_display* display)
{
    printf("ready\n");
    fflush(stdout);
    while (wl_display_dispatch(display) != -1) {
    }
    return 0;
}

int main(int argc, char** argv)
{
    const int type_key = argc == 3 && !strcmp(argv[1], "key") ? atoi(argv[2]) : -1;
    const int move = argc == 4 && !strcmp(argv[1], "move");
    const int pointer_only = argc == 2 && !strcmp(argv[1], "pointer");
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "test_input: no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!seat || !manager || !keyboards) {
        fprintf(stderr, "test_input: the compositor offers no virtual pointer or keyboard\n");
        return 1;
    }
    if (move) {
        struct zwlr_virtual_pointer_v1* pointer =
            zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
        zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), (uint32_t)atoi(argv[2]),
                                                (uint32_t)atoi(argv[3]), 1280, 800);
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
        return 0;
    }
    if (type_key < 0)
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    if (pointer_only) {
        wl_display_roundtrip(display);
        return hold(display);
    }
    uint32_t size = 0;
    const int keymap = keymap_file(&size);
    if (keymap < 0) {
        fprintf(stderr, "test_input: no keymap\n");
        return 1;
    }
    struct zwp_virtual_keyboard_v1* keyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboards, seat);
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, keymap, size);
    close(keymap);
    wl_display_roundtrip(display);
    if (type_key >= 0) {
        const uint32_t key = (uint32_t)type_key;
        zwp_virtual_keyboard_v1_key(keyboard, now_ms(), key, WL_KEYBOARD_KEY_STATE_PRESSED);
        zwp_virtual_keyboard_v1_key(keyboard, now_ms(), key, WL_KEYBOARD_KEY_STATE_RELEASED);
        wl_display_roundtrip(display);
        return 0;
    }
    return hold(display);
}
