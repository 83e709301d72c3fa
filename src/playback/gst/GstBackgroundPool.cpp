/*
 * Defines a GstTaskPool type whose push starts a new GLib thread for each task, runs the pool's
 * `enter` hook on it and then the task, and whose join waits for that thread.
 * makeBackgroundTaskPool creates one with its hook; giveTaskToPool, from a bus's synchronous
 * handler, sets it as the pool of each task that a CREATE stream-status message announces.
 */
#include "playback/gst/GstBackgroundPool.h"

#include <memory>

namespace tunegrid {

namespace {

// The parent instance comes first, as GObject requires, so a GstTaskPool pointer and this struct
// share one address, which the cast in poolPush relies on.
struct TunegridBackgroundTaskPool {
    GstTaskPool parent;
    void (*enter)();
};
struct TunegridBackgroundTaskPoolClass {
    GstTaskPoolClass parent_class;
};

G_DEFINE_TYPE(TunegridBackgroundTaskPool, background_task_pool, GST_TYPE_TASK_POOL)

struct PoolJob {
    void (*enter)();
    GstTaskPoolFunction run;
    void* data;
};

gpointer runInBackground(gpointer job) {
    // Takes ownership, so the job is freed once the task returns.
    const std::unique_ptr<PoolJob> taken(static_cast<PoolJob*>(job));
    if (taken->enter)
        taken->enter();
    taken->run(taken->data);
    return nullptr;
}

void poolPrepare(GstTaskPool*, GError**) {}
void poolCleanup(GstTaskPool*) {}

gpointer poolPush(GstTaskPool* pool, GstTaskPoolFunction run, gpointer data, GError** error) {
    auto* job = new PoolJob{reinterpret_cast<TunegridBackgroundTaskPool*>(pool)->enter, run, data};
    GThread* thread = g_thread_try_new("background", runInBackground, job, error);
    // With no thread started, nothing else would free the job; the null return and `error`, filled
    // by g_thread_try_new, report the failure.
    if (!thread)
        delete job;
    return thread;
}

// GstTask joins every thread it was given before it is done with it.
void poolJoin(GstTaskPool*, gpointer thread) {
    if (thread)
        g_thread_join(static_cast<GThread*>(thread));
}

void background_task_pool_class_init(TunegridBackgroundTaskPoolClass* klass) {
    GstTaskPoolClass* pool = GST_TASK_POOL_CLASS(klass);
    pool->prepare = poolPrepare;
    pool->cleanup = poolCleanup;
    pool->push = poolPush;
    pool->join = poolJoin;
}

void background_task_pool_init(TunegridBackgroundTaskPool* pool) {
    pool->enter = nullptr;
}

} // namespace

GstRef<GstTaskPool> makeBackgroundTaskPool(void (*enter)()) {
    auto* pool = static_cast<TunegridBackgroundTaskPool*>(
        g_object_new(background_task_pool_get_type(), nullptr));
    pool->enter = enter;
    return GstRef<GstTaskPool>::sink(GST_TASK_POOL(pool));
}

bool giveTaskToPool(GstMessage* message, GstTaskPool* pool) {
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_STREAM_STATUS)
        return false;
    GstStreamStatusType type;
    GstElement* owner = nullptr;
    gst_message_parse_stream_status(message, &type, &owner);
    const GValue* object = gst_message_get_stream_status_object(message);
    if (type == GST_STREAM_STATUS_TYPE_CREATE && object && G_VALUE_HOLDS(object, GST_TYPE_TASK))
        gst_task_set_pool(GST_TASK(g_value_get_object(object)), pool);
    return true;
}

} // namespace tunegrid
