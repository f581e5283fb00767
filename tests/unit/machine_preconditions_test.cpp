// A front end or a test that breaks a promise of the virtual PC stops at the
// call that broke it, with the promise in words: a key cannot be typed into
// the past, and the PC is reached only while a run goes on.
#include <gtest/gtest.h>

#include "pc/cpu.h"
#include "pc/timer.h"
#include "vpc/machine.h"

namespace {

const char* const key_in_the_past =
    "machine.cpp:[0-9]+: schedule_scancode: precondition broken: a key is scheduled no earlier than the machine's now";

// Inside a run, once its clock has left zero behind.
void some_ticks_into_a_run(vpc::Machine& machine, void (*then)(vpc::Machine&)) {
    machine.run([&] {
        while (machine.system_ticks() < 3) pc::cpu::halt();
        then(machine);
    });
}

TEST(MachinePromise, AKeyScheduledBeforeNowStopsTheRunAtThatCall) {
    vpc::Machine machine;
    EXPECT_DEATH(some_ticks_into_a_run(machine, [](vpc::Machine& m) { m.schedule_scancode(m.now() - 1, 0x1E, 'a'); }),
                 key_in_the_past);
    EXPECT_DEATH(some_ticks_into_a_run(machine, [](vpc::Machine& m) { m.press(0, 0x39, ' '); }), key_in_the_past);
}

TEST(MachinePromise, AKeyAtNowOrLaterIsTaken) {
    vpc::Machine machine;
    some_ticks_into_a_run(machine, [](vpc::Machine& m) {
        m.schedule_scancode(m.now(), 0x1E, 'a');
        m.press(m.now() + 1, 0x39, ' ');
        while (m.keyboard_buffer().size() < 2) pc::cpu::halt();
    });
    ASSERT_EQ(machine.keyboard_buffer().size(), 2u);
    EXPECT_EQ(machine.keyboard_buffer()[0].ascii, 'a');
    EXPECT_EQ(machine.keyboard_buffer()[1].ascii, ' ');
}

TEST(MachinePromise, ThePcReachedOutsideARunStopsTheCaller) {
    vpc::Machine machine;
    EXPECT_DEATH(pc::timer::system_ticks(),
                 "machine.cpp:[0-9]+: active: precondition broken: pc:: is called from inside Machine::run");
}

}  // namespace
