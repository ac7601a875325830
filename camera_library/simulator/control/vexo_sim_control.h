/*
 * vexo_sim_control.h - test functions of the camera simulator.
 *
 * The simulator exports these beside vexo_api_proc_by_ordinal. They are not
 * part of the camera interface and are never bound by ordinal: a test looks
 * them up with dlsym() on the loaded library (VexoSimControl in
 * vexo_sim_control_loader.h does that). Every function acts on the calling
 * process's view of the simulator; the cross-process state (in use, plugged)
 * lives in the state directory ($VEXO_SIM_STATE, see README.md).
 */
#ifndef VEXO_SIM_CONTROL_H
#define VEXO_SIM_CONTROL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Replaces the population: a null path gives the built-in default cameras,
 * otherwise an INI file as for VEXO_SIM_CONFIG. Closes every camera this
 * process opened, plugs every camera back in, clears injected failures, the
 * trace and every setting changed through this header. Returns 0, or a
 * result code when the file is refused (the population is then unchanged). */
int32_t vexo_sim_reset(const char *config_path);

/* Pulls a camera out or puts it back, by device id, as `vexo-sim unplug` and
 * `vexo-sim plug` do; raises the removal or arrival events. Returns 0, or
 * VEXO_INVALID_DEVICE_ID for an unknown camera. */
int32_t vexo_sim_unplug(uint32_t device_id);
int32_t vexo_sim_plug(uint32_t device_id);

/* After `skip` further calls of the operation with this ordinal, the next
 * `count` calls fail with `result` and have no effect. count 0 removes the
 * injection for that ordinal. */
int32_t vexo_sim_fail_call(int32_t ordinal, int32_t skip, int32_t count, int32_t result);

/* hold 1: every further call of the operation with this ordinal waits at its
 * start, before it does anything, until vexo_sim_hold_call(ordinal, 0) or
 * vexo_sim_reset; the way a test keeps a slow camera call (a parameter-set
 * load, say) in progress. Returns 0, or VEXO_INVALID_PARAMETER for an
 * unknown ordinal. vexo_sim_held_calls tells how many calls wait now. */
int32_t vexo_sim_hold_call(int32_t ordinal, int32_t hold);
int32_t vexo_sim_held_calls(int32_t ordinal);

/* Raises a frame-transfer failure on the camera: the next frame it would
 * deliver is lost and event 3 is signalled and posted. */
int32_t vexo_sim_transfer_error(uint32_t device_id);

/* The value cl_get_driver_version returns (default 4.91.0012 as
 * 0x045B000C). */
void vexo_sim_set_driver_version(int32_t version);

/* The trace: every call of a camera operation made by this process appends
 * one line "name(key arguments) = result", in call order, with integers in
 * decimal. README.md lists the key arguments of each operation. */
void vexo_sim_trace_clear(void);
/* Copies the trace (lines ending in '\n') into buffer, zero-terminated and
 * cut to size; returns the length of the whole trace. */
size_t vexo_sim_trace_read(char *buffer, size_t size);

#ifdef __cplusplus
}
#endif

#endif /* VEXO_SIM_CONTROL_H */
