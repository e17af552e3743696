// Block animation: starting states and one tick of every record.
#include "internal.h"

namespace {

// Walks the records from the last one back to the terminator.
template <class F>
void for_each_anim(F &&f) {
    if (!mapanimstrpt) return;
    for (ANIMREC *a = mapanimstrendpt - 1; a >= mapanimstrpt && a->type != ANIM_END; --a) f(*a);
}

// Moves position c of record a, which runs from s to e - 1, one step.
void advance(ANIMREC &a, int64_t s, int64_t e, int64_t &c) {
    switch (a.type) {
        case ANIM_LOOP_FWD:
            if (++c == e) c = s;
            break;
        case ANIM_LOOP_BACK:
            if (--c == s - 1) c = e - 1;
            break;
        case ANIM_ONCE:
            if (++c == e) c = s, a.type = ANIM_ONCE_DONE;
            break;
        case ANIM_ONCE_HOLD:
            if (c != e - 1) ++c;
            break;
        case ANIM_BOUNCE_FWD:
        case ANIM_BOUNCE_BACK_RETURN:
            if (++c == e) {
                c = e - 2;
                a.type = a.type == ANIM_BOUNCE_FWD ? ANIM_BOUNCE_FWD_RETURN : ANIM_BOUNCE_BACK;
                if (c < s) ++c;
            }
            break;
        case ANIM_BOUNCE_FWD_RETURN:
        case ANIM_BOUNCE_BACK:
            if (--c == s - 1) {
                c = s + 1;
                a.type =
                    a.type == ANIM_BOUNCE_FWD_RETURN ? ANIM_BOUNCE_FWD : ANIM_BOUNCE_BACK_RETURN;
                if (c > e - 1) c = e - 1;
            }
            break;
    }
}

// Positions are worked out in 64 bits: a record that no load has checked
// may hold any values.
void step(ANIMREC &a) {
    const int64_t s = a.start, e = a.end;
    int64_t c = a.cur;
    if (s == e) return;
    advance(a, s, e, c);
    a.cur = int32_t(c);
}

}  // namespace

void MapInitAnims(void) {
    for_each_anim([](ANIMREC &a) {
        switch (a.type) {
            case ANIM_BOUNCE_FWD_RETURN:
                a.type = ANIM_BOUNCE_FWD;
                break;
            case ANIM_BOUNCE_BACK_RETURN:
                a.type = ANIM_BOUNCE_BACK;
                break;
            case ANIM_ONCE_DONE:
                a.type = ANIM_ONCE;
                break;
        }
        const bool backward = a.type == ANIM_LOOP_BACK || a.type == ANIM_BOUNCE_BACK;
        a.cur = backward && a.start != a.end ? int32_t(int64_t(a.end) - 1) : a.start;
        a.counter = static_cast<signed char>(a.delay);
    });
}

void MapUpdateAnims(void) {
    for_each_anim([](ANIMREC &a) {
        if (a.type == ANIM_NONE) return;
        a.counter = static_cast<signed char>(a.counter - 1);
        if (a.counter >= 0) return;
        a.counter = static_cast<signed char>(a.delay);
        step(a);
    });
}
