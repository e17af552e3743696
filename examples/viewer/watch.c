#define _POSIX_C_SOURCE 200809L

#include "watch.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

static const char *base_name(const char *path) {
    const char *slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

/* The directory part of `path`, "." when it has none; null without memory. */
static char *directory_of(const char *path) {
    const size_t length = (size_t)(base_name(path) - path);
    char *directory = malloc(length ? length + 1 : 2);
    if (!directory) return NULL;
    if (length == 0) return strcpy(directory, ".");
    memcpy(directory, path, length);
    directory[length] = '\0';
    return directory;
}

#if defined(__linux__) && !defined(VIEWER_WATCH_BY_POLLING)

#include <sys/inotify.h>
#include <unistd.h>

/* The events that end a save under the file's name: written in place and
 * closed, renamed over it, or made anew (a hard link, say). */
#define SAVE_EVENTS (IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE)

struct FileWatch {
    int fd;      /* inotify, non-blocking */
    char name[]; /* the file's name within its directory */
};

/* The directory rather than the file: a rename over the file replaces the
 * inode that a watch on the file itself would follow. */
static int watch_directory(FileWatch *watch, const char *path) {
    char *directory = directory_of(path);
    int result = -1;
    if (!directory) {
        errno = ENOMEM;
        return -1;
    }
    watch->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch->fd >= 0 && inotify_add_watch(watch->fd, directory, SAVE_EVENTS) >= 0) result = 0;
    free(directory);
    return result;
}

FileWatch *watch_start(const char *path) {
    const char *name = base_name(path);
    FileWatch *watch = malloc(sizeof *watch + strlen(name) + 1);
    if (!watch) return NULL;
    strcpy(watch->name, name);
    watch->fd = -1;
    if (watch_directory(watch, path) != 0) {
        const int reason = errno;
        if (watch->fd >= 0) close(watch->fd);
        free(watch);
        errno = reason;
        return NULL;
    }
    return watch;
}

/* Whether the events in bytes [0, size) name the file, or some were lost. */
static int names_file(const FileWatch *watch, const char *bytes, size_t size) {
    size_t at = 0;
    int seen = 0;
    while (at + sizeof(struct inotify_event) <= size) {
        const struct inotify_event *event = (const struct inotify_event *)(bytes + at);
        if (event->mask & IN_Q_OVERFLOW) seen = 1;
        if (event->len > 0 && strcmp(event->name, watch->name) == 0) seen = 1;
        at += sizeof *event + event->len;
    }
    return seen;
}

int watch_saw_save(FileWatch *watch) {
    union {
        struct inotify_event event; /* for the alignment of the events read */
        char bytes[4096];
    } buffer;
    ssize_t size;
    int seen = 0;
    while ((size = read(watch->fd, buffer.bytes, sizeof buffer.bytes)) > 0)
        if (names_file(watch, buffer.bytes, (size_t)size)) seen = 1;
    return seen;
}

void watch_stop(FileWatch *watch) {
    if (!watch) return;
    close(watch->fd);
    free(watch);
}

#else /* no inotify: the file's state, once a second */

#include <sys/stat.h>
#include <time.h>

/* What changes when a file is saved, in place or by a rename. */
typedef struct FileState {
    int exists;
    time_t modified;
    off_t size;
    ino_t inode;
} FileState;

struct FileWatch {
    time_t looked_at; /* the second of the last look */
    FileState state;
    char path[];
};

/* The file's state; all zeros when it is missing. */
static FileState state_of(const char *path) {
    FileState state;
    struct stat status;
    memset(&state, 0, sizeof state);
    if (stat(path, &status) == 0) {
        state.exists = 1;
        state.modified = status.st_mtime;
        state.size = status.st_size;
        state.inode = status.st_ino;
    }
    return state;
}

static int same_state(const FileState *a, const FileState *b) {
    return a->modified == b->modified && a->size == b->size && a->inode == b->inode;
}

/* 0 when `path` lies in a directory that exists, as inotify needs. */
static int directory_exists(const char *path) {
    char *directory = directory_of(path);
    struct stat status;
    int result = -1, reason = ENOTDIR;
    if (!directory) {
        errno = ENOMEM;
        return -1;
    }
    if (stat(directory, &status) != 0)
        reason = errno;
    else if (S_ISDIR(status.st_mode))
        result = 0;
    free(directory);
    errno = reason;
    return result;
}

FileWatch *watch_start(const char *path) {
    FileWatch *watch;
    if (directory_exists(path) != 0) return NULL;
    watch = malloc(sizeof *watch + strlen(path) + 1);
    if (!watch) return NULL;
    strcpy(watch->path, path);
    watch->looked_at = time(NULL);
    watch->state = state_of(path);
    return watch;
}

/* A missing file is no save: the inotify watch sees no deletion either, and
 * the file coming back is one. */
int watch_saw_save(FileWatch *watch) {
    const time_t now = time(NULL);
    FileState state;
    if (now == watch->looked_at) return 0;
    watch->looked_at = now;
    state = state_of(watch->path);
    if (!state.exists || same_state(&state, &watch->state)) return 0;
    watch->state = state;
    return 1;
}

void watch_stop(FileWatch *watch) {
    free(watch);
}

#endif
