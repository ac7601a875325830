/*
 * vexo_api.h - the C interface of the camera library vexo_api_64.
 *
 * Every implementation of the library (the simulator built with this project,
 * or a driver for real cameras) offers exactly these operations. The library
 * exports no operation names: its one exported entry,
 * vexo_api_proc_by_ordinal(), hands out the address of an operation by its
 * ordinal number, and the programs bind every operation through it (see
 * vexo_api_loader.h).
 *
 * Conventions:
 *  - Every operation returns a 32-bit result, 0 (VEXO_SUCCESS) on success,
 *    unless its comment says that it returns a value.
 *  - Mode setters read instead of write when given VEXO_GET_CURRENT (0x8000)
 *    or, where stated, one of the following query values.
 *  - Command functions take (camera, command, data, size in bytes).
 *  - Texts in records are 8-bit and zero-terminated; file paths are
 *    zero-terminated UTF-16 strings.
 *  - All operations may be called from several threads at once.
 */
#ifndef VEXO_API_H
#define VEXO_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------ */
/* Basic types                                                               */
/* ------------------------------------------------------------------------ */

/* A camera handle. Before cl_open_camera it holds a selector (see
 * VEXO_OPEN_*); the library overwrites it with the handle. Handle 0 in the
 * event operations stands for all cameras. */
typedef int32_t VEXO_HCAM;

/* An operating-system event object: an eventfd(2) descriptor. The owner
 * creates it non-signalled, the library signals it by writing, the owner waits
 * with poll(2), resets it by reading and closes it. */
typedef int VEXO_EVENT;

/* A window as the library sees it. The owner keeps the struct alive while the
 * library may use it: until cl_enable_message was called again with a null
 * window for every event registered with it, or the camera was closed.
 *
 * draw: called synchronously from cl_render_image on the calling thread with
 *   an image converted to 32-bit pixels (bytes blue, green, red, unused in
 *   memory; rows of `pitch` bytes) and the drawing mode (VEXO_RENDER_*).
 * post: called from whatever library thread notices an event, with message
 *   VEXO_WM_CAMERA_MESSAGE and the event code as wparam; the receiving side
 *   delivers it on its own GUI thread. Must not block. */
typedef struct VexoWindow {
  void *context;
  void (*draw)(void *context, const uint8_t *bgrx, int32_t width, int32_t height, int32_t pitch,
               int32_t mode);
  void (*post)(void *context, uint32_t message, uintptr_t wparam, intptr_t lparam);
} VexoWindow;

/* ------------------------------------------------------------------------ */
/* Result codes                                                              */
/* ------------------------------------------------------------------------ */

enum {
  VEXO_NO_SUCCESS = -1,
  VEXO_SUCCESS = 0,
  VEXO_INVALID_HANDLE = 1,
  VEXO_IO_REQUEST_FAILED = 2,
  VEXO_CANT_OPEN_DEVICE = 3,
  VEXO_OUT_OF_MEMORY = 15,
  VEXO_NO_DRIVER = 17,
  VEXO_NOT_SUPPORTED = 18,
  VEXO_INVALID_COLOR_FORMAT = 28,
  VEXO_INVALID_IMAGE_SIZE = 30,
  VEXO_INVALID_MODE = 32,
  VEXO_INVALID_MEMORY_POINTER = 49,
  VEXO_FILE_WRITE_OPEN_ERROR = 50,
  VEXO_FILE_READ_OPEN_ERROR = 51,
  VEXO_NO_ACTIVE_IMG_MEM = 108,
  VEXO_SEQUENCE_LIST_EMPTY = 112,
  VEXO_CANT_ADD_TO_SEQUENCE = 113,
  VEXO_SEQUENCE_BUF_ALREADY_LOCKED = 117,
  VEXO_INVALID_DEVICE_ID = 118,
  VEXO_INVALID_BOARD_ID = 119,
  VEXO_ALL_DEVICES_BUSY = 120,
  VEXO_TIMED_OUT = 122,
  VEXO_NULL_POINTER = 123,
  VEXO_INVALID_PARAMETER = 125,
  VEXO_OUT_OF_MEMORY_2 = 127,
  VEXO_INTERNAL_ERROR = 129,
  VEXO_CAPTURE_RUNNING = 140,
  VEXO_IMAGE_NOT_PRESENT = 145,
  VEXO_TRIGGER_ACTIVATED = 148,
  VEXO_CRC_ERROR = 151,
  VEXO_NOT_YET_RELEASED = 152,
  VEXO_NOT_CALIBRATED = 153,
  VEXO_WAITING_FOR_KERNEL = 154,
  VEXO_NOT_SUPPORTED_BY_MODEL = 155,
  VEXO_TRIGGER_NOT_ACTIVATED = 156,
  VEXO_WRONG_STRUCT_SIZE = 158,
  VEXO_IMAGE_MEM_TOO_SMALL = 159,
  VEXO_INVALID_PIXEL_CLOCK = 160,
  VEXO_INVALID_EXPOSURE_TIME = 161,
  VEXO_AUTO_EXPOSURE_RUNNING = 162,
  VEXO_INVALID_COLOR_FORMAT_2 = 174,
  VEXO_TRANSFER_ERROR = 178,
  VEXO_PARAMETER_SET_NOT_PRESENT = 179,
  VEXO_INVALID_CAMERA_TYPE = 180,
  VEXO_STARTER_FW_UPLOAD_NEEDED = 184,
  VEXO_INCOMPATIBLE_SETTING = 195,
  VEXO_DEVICE_BUSY = 205
};

/* A camera that was removed (unplugged, or lost on the network) answers every
 * operation on its handle with VEXO_CAMERA_NOT_PRESENT ("no camera
 * connected"), until it is plugged back and the library has reported
 * VEXO_EVENT_DEVICE_RECONNECTED. The exceptions are the calls a program needs
 * to wind down or to hear of the return: cl_close_camera (releases the
 * handle), cl_free_image_mem, and the event operations (cl_init_event,
 * cl_exit_event, cl_enable_event, cl_disable_event, cl_enable_message). */
#define VEXO_CAMERA_NOT_PRESENT VEXO_CANT_OPEN_DEVICE

/* A camera that comes back has been power-cycled: the device itself holds
 * nothing of what was set before. The handle stays valid, and the library
 * keeps what was set through it, as a driver that reopens a device does:
 * before it reports VEXO_EVENT_DEVICE_RECONNECTED it writes back the
 * handle's settings (colour mode, AOI and image size, binning and
 * subsampling, pixel clock, frame rate, exposure, gains, trigger mode,
 * flash), keeps the image memories and the active one, and starts live
 * capture again if it was on. A setting the returned camera refuses keeps
 * the camera's power-on value, which the getters then report.
 *
 * What lives only in the camera's own memory comes back in its power-on
 * state and is the program's to write again: the sequencer's sets and paths,
 * the features enabled for the sequence, the start set, and sequencer and
 * configuration mode (both off). A program that was running a sequence
 * writes it again before it switches sequencer mode back on. */

/* ------------------------------------------------------------------------ */
/* Selectors, query values and modes                                         */
/* ------------------------------------------------------------------------ */

/* cl_open_camera selector bits (the handle value passed in). */
#define VEXO_OPEN_FIRST_FREE 0x0000
#define VEXO_OPEN_BY_DEVICE_ID 0x8000     /* low 15 bits: the device id */
#define VEXO_OPEN_ALLOW_FW_UPLOAD 0x10000 /* may upload the starter firmware */
#define VEXO_OPEN_DEVICE_ID_MASK 0x7FFF

/* Query values accepted by the mode setters. */
#define VEXO_GET_CURRENT 0x8000
#define VEXO_GET_SUPPORTED 0x8001 /* binning and subsampling: supported bits */
#define VEXO_GET_GAIN_MASTER 0x8000
#define VEXO_GET_GAIN_RED 0x8001
#define VEXO_GET_GAIN_GREEN 0x8002
#define VEXO_GET_GAIN_BLUE 0x8003
#define VEXO_GAIN_IGNORE (-1) /* cl_hardware_gain: leave this channel */

/* Wait flags of cl_start_live, cl_stop_live and cl_capture_frame. */
#define VEXO_DONT_WAIT 0x0000
#define VEXO_WAIT 0x0001
#define VEXO_FORCE_VIDEO_STOP 0x4000 /* cl_stop_live: stop at once */

/* Colour modes (cl_color_mode). */
#define VEXO_CM_RGBA8_PACKED 0      /* 32 bpp: blue, green, red, unused */
#define VEXO_CM_BGR8_PACKED 1       /* 24 bpp: blue, green, red */
#define VEXO_CM_BGR565_PACKED 2     /* 16 bpp */
#define VEXO_CM_BGR5_PACKED 3       /* 15 bpp in 16 bits */
#define VEXO_CM_MONO8 6             /* 8 bpp */
#define VEXO_CM_SENSOR_RAW8 11      /* 8 bpp Bayer mosaic */
#define VEXO_CM_UYVY_PACKED 12      /* 16 bpp */
#define VEXO_CM_MONO16 28           /* 16 bpp */
#define VEXO_CM_RGB8_PACKED 129     /* 24 bpp: red, green, blue */

/* Trigger modes (cl_set_trigger_mode). */
#define VEXO_TRIGGER_OFF 0x0000      /* free run at the frame rate */
#define VEXO_TRIGGER_HI_LO 0x1001
#define VEXO_TRIGGER_LO_HI 0x1002    /* hardware trigger, rising edge */
#define VEXO_TRIGGER_SOFTWARE 0x1008 /* one frame per cl_force_trigger */

/* Display modes (cl_set_display_mode). */
#define VEXO_SET_DM_DIB 1 /* images go into the image memory */

/* Drawing modes of cl_render_image. */
#define VEXO_RENDER_NORMAL 0
#define VEXO_RENDER_FIT_TO_WINDOW 1
#define VEXO_RENDER_DOWNSCALE_1_2 2 /* historical name; stretches over the whole window */
#define VEXO_RENDER_STRETCH 2

/* Binning and subsampling mode words: horizontal bits in 0x2AAA, vertical
 * bits in 0x1555. */
#define VEXO_FACTOR_HORIZONTAL_MASK 0x2AAA
#define VEXO_FACTOR_VERTICAL_MASK 0x1555
#define VEXO_FACTOR_V2X 0x0001
#define VEXO_FACTOR_H2X 0x0002
#define VEXO_FACTOR_V4X 0x0004
#define VEXO_FACTOR_H4X 0x0008
#define VEXO_FACTOR_V3X 0x0010
#define VEXO_FACTOR_H3X 0x0020
#define VEXO_FACTOR_V5X 0x0040
#define VEXO_FACTOR_H5X 0x0080
#define VEXO_FACTOR_V6X 0x0100
#define VEXO_FACTOR_H6X 0x0200
#define VEXO_FACTOR_V8X 0x0400
#define VEXO_FACTOR_H8X 0x0800
#define VEXO_FACTOR_V16X 0x1000
#define VEXO_FACTOR_H16X 0x2000

/* Events for cl_init_event and friends (event objects). */
#define VEXO_EVENT_FRAME 0
#define VEXO_EVENT_TRANSFER_FAILED 3
#define VEXO_EVENT_CAPTURE_STATUS 3
#define VEXO_EVENT_DEVICE_RECONNECTED 9
#define VEXO_EVENT_REMOVE 128        /* this camera was removed */
#define VEXO_EVENT_REMOVAL 129       /* handle 0: a camera was removed */
#define VEXO_EVENT_NEW_DEVICE 130    /* handle 0: a camera was connected */

/* Events for cl_enable_message (window messages). */
#define VEXO_MESSAGE_FRAME 0
#define VEXO_MESSAGE_TRANSFER_FAILED 3
#define VEXO_MESSAGE_DEVICE_RECONNECTED 4
#define VEXO_MESSAGE_DEVICE_REMOVED 0x1000
#define VEXO_WM_CAMERA_MESSAGE 0x500 /* the message posted; wparam = event */

/* cl_auto_parameter codes. */
#define VEXO_SET_ENABLE_AUTO_GAIN 0x8800
#define VEXO_GET_ENABLE_AUTO_GAIN 0x8801
#define VEXO_SET_ENABLE_AUTO_SHUTTER 0x8802
#define VEXO_GET_ENABLE_AUTO_SHUTTER 0x8803
#define VEXO_SET_ENABLE_AUTO_WHITEBALANCE 0x8804
#define VEXO_GET_ENABLE_AUTO_WHITEBALANCE 0x8805
#define VEXO_SET_ENABLE_AUTO_SENSOR_WHITEBALANCE 0x8816
#define VEXO_GET_ENABLE_AUTO_SENSOR_WHITEBALANCE 0x8817

/* cl_get_duration modes. */
#define VEXO_DURATION_FIRMWARE_UPLOAD 4 /* milliseconds the upload will take */

/* ------------------------------------------------------------------------ */
/* Commands of the command functions                                         */
/* ------------------------------------------------------------------------ */

/* cl_aoi: rectangles are VexoAoiRect (16 bytes), pairs VexoPoint (8 bytes). */
enum {
  VEXO_AOI_SET_RECT = 1,
  VEXO_AOI_GET_RECT = 2,
  VEXO_AOI_SET_POS = 3,
  VEXO_AOI_GET_POS = 4,
  VEXO_AOI_SET_SIZE = 5,
  VEXO_AOI_GET_SIZE = 6,
  VEXO_AOI_GET_POS_MIN = 7,
  VEXO_AOI_GET_SIZE_MIN = 8,
  VEXO_AOI_GET_POS_MAX = 9,
  VEXO_AOI_GET_SIZE_MAX = 16,
  VEXO_AOI_GET_POS_INC = 17,
  VEXO_AOI_GET_SIZE_INC = 18
};

/* cl_image_format. */
enum {
  VEXO_IMGFRMT_GET_NUM_ENTRIES = 1, /* uint32 out */
  VEXO_IMGFRMT_GET_LIST = 2,        /* VexoImageFormatList in/out */
  VEXO_IMGFRMT_SET_FORMAT = 3,      /* int32 format id in; 0 = custom AOI */
  VEXO_IMGFRMT_GET_ARBITRARY_AOI_SUPPORTED = 4 /* uint32 out: 1 when any AOI size works */
};

/* cl_pixel_clock (values in MHz). */
enum {
  VEXO_PIXELCLOCK_GET_NUMBER = 1,  /* uint32 out */
  VEXO_PIXELCLOCK_GET_LIST = 2,    /* uint32[count] out, size = count * 4 */
  VEXO_PIXELCLOCK_GET_RANGE = 3,   /* VexoPixelClockRange out */
  VEXO_PIXELCLOCK_GET_DEFAULT = 4, /* uint32 out */
  VEXO_PIXELCLOCK_GET = 5,         /* uint32 out */
  VEXO_PIXELCLOCK_SET = 6          /* uint32 in */
};

/* cl_exposure (values in milliseconds, 8-byte doubles). */
enum {
  VEXO_EXPOSURE_GET_CAPS = 1,     /* uint32 out: capability bits */
  VEXO_EXPOSURE_GET_DEFAULT = 2,  /* double out */
  VEXO_EXPOSURE_GET_RANGE_MIN = 3,
  VEXO_EXPOSURE_GET_RANGE_MAX = 4,
  VEXO_EXPOSURE_GET_RANGE_INC = 5,
  VEXO_EXPOSURE_GET_RANGE = 6,    /* double[3] out: min, max, inc */
  VEXO_EXPOSURE_GET = 7,          /* double out */
  VEXO_EXPOSURE_SET = 12,         /* double in; the applied value written back */
  VEXO_EXPOSURE_GET_LONG_EXPOSURE_ENABLE = 17, /* uint32 out */
  VEXO_EXPOSURE_SET_LONG_EXPOSURE_ENABLE = 18  /* uint32 in: 1 or 0 */
};

/* cl_flash: parameters are VexoFlashParams (delay, duration in microseconds). */
enum {
  VEXO_FLASH_GET_PARAMS_MIN = 14,
  VEXO_FLASH_GET_PARAMS_MAX = 15,
  VEXO_FLASH_GET_PARAMS_INC = 16,
  VEXO_FLASH_GET_PARAMS = 17,
  VEXO_FLASH_SET_PARAMS = 18,
  VEXO_FLASH_GET_MODE = 19, /* uint32 out */
  VEXO_FLASH_SET_MODE = 20  /* uint32 in: VEXO_FLASH_MODE_* */
};
#define VEXO_FLASH_MODE_OFF 0
#define VEXO_FLASH_MODE_LOW_ACTIVE 1
#define VEXO_FLASH_MODE_HIGH_ACTIVE 2
#define VEXO_FLASH_MODE_CONSTANT_HIGH 3
#define VEXO_FLASH_MODE_CONSTANT_LOW 4

/* cl_device_config. */
enum {
  VEXO_DEVICE_CONFIG_GET_MEMORY_MODE = 90 /* uint32 out: 1 when memory mode is on */
};

/* cl_parameter_set: data is a UTF-16 path or null (the set stored in the
 * camera), size 0. */
enum {
  VEXO_PARAMETER_LOAD_FILE = 2,
  VEXO_PARAMETER_SAVE_FILE = 4
};

/* cl_sequencer. */
enum {
  VEXO_SEQ_SET_MODE = 1,              /* int32 in: 1 on, 0 off */
  VEXO_SEQ_GET_MODE = 2,              /* int32 out */
  VEXO_SEQ_SET_CONFIGURATION_MODE = 3, /* int32 in */
  VEXO_SEQ_GET_CONFIGURATION_MODE = 4, /* int32 out */
  VEXO_SEQ_GET_SUPPORTED = 5,         /* int32 out: 1 when the camera has a sequencer */
  VEXO_SEQ_RESET = 6,                 /* no data */
  VEXO_SEQ_LOAD_FILE = 7,             /* UTF-16 path, size 0 */
  VEXO_SEQ_SAVE_FILE = 8,             /* UTF-16 path, size 0 */
  VEXO_SEQ_SET_START_SET = 11,        /* int32 in */
  VEXO_SEQ_STORE_SET = 10,            /* no data: current parameters into the selected set */
  VEXO_SEQ_GET_START_SET = 12,        /* int32 out */
  VEXO_SEQ_SELECT_SET = 13,           /* int32 in */
  VEXO_SEQ_GET_SELECTED_SET = 14,     /* int32 out */
  VEXO_SEQ_SET_PATH = 15,             /* VexoSequencerPath in */
  VEXO_SEQ_GET_PATH = 16,             /* VexoSequencerPath in/out (path index in) */
  VEXO_SEQ_GET_SET_COUNT = 17,        /* int32 out: number of sets the camera has */
  VEXO_SEQ_SELECT_FEATURE = 20,       /* uint64 feature id in */
  VEXO_SEQ_GET_SELECTED_FEATURE = 21, /* uint64 out */
  VEXO_SEQ_ENABLE_FEATURE = 22,       /* int32 in: 1 on, 0 off */
  VEXO_SEQ_GET_FEATURE_ENABLED = 23,  /* int32 out */
  VEXO_SEQ_GET_FEATURE_VALUE = 25,    /* value block out, the feature's value size */
  VEXO_SEQ_GET_PATH_COUNT = 30,       /* int32 out: paths per set */
  VEXO_SEQ_GET_TRIGGER_SOURCES = 31   /* int32 out: VEXO_SEQ_TRIGGER_MASK_* bits */
};

/* Sequencer features (64-bit ids) and trigger sources. */
#define VEXO_SEQ_FEATURE_EXPOSURE 1
#define VEXO_SEQ_FEATURE_GAIN 2
#define VEXO_SEQ_FEATURE_AOI_OFFSET_X 4
#define VEXO_SEQ_FEATURE_AOI_OFFSET_Y 8
#define VEXO_SEQ_FEATURE_FLASH 16
/* The byte size of a feature's value block (command 25), or 0 for an
 * id that is not a feature. */
static inline uint32_t vexo_seq_feature_value_size(uint64_t feature) {
  switch (feature) {
    case VEXO_SEQ_FEATURE_EXPOSURE:
      return 8;
    case VEXO_SEQ_FEATURE_GAIN:
      return 16;
    case VEXO_SEQ_FEATURE_AOI_OFFSET_X:
    case VEXO_SEQ_FEATURE_AOI_OFFSET_Y:
      return 4;
    case VEXO_SEQ_FEATURE_FLASH:
      return 12;
    default:
      return 0;
  }
}
/* The trigger source of a sequencer path (VexoSequencerPath.trigger_source)
 * is one of these numbers, never a position in a list. Source s (1..3) is
 * supported when bit (1 << (s - 1)) of VEXO_SEQ_GET_TRIGGER_SOURCES is set;
 * Off is always accepted. VEXO_SEQ_SET_PATH refuses any other source with
 * VEXO_INVALID_PARAMETER and leaves the path as it was. */
#define VEXO_SEQ_TRIGGER_SOURCE_OFF 0
#define VEXO_SEQ_TRIGGER_SOURCE_FRAME_END 1
#define VEXO_SEQ_TRIGGER_SOURCE_FRAME_START 2
#define VEXO_SEQ_TRIGGER_SOURCE_EXPOSURE_END 3
#define VEXO_SEQ_TRIGGER_MASK_FRAME_END 0x1
#define VEXO_SEQ_TRIGGER_MASK_FRAME_START 0x2
#define VEXO_SEQ_TRIGGER_MASK_EXPOSURE_END 0x4
/* The mask bit of a trigger source (1..3), 0 for Off or an unknown source. */
static inline int32_t vexo_seq_trigger_source_mask(int32_t source) {
  return source >= 1 && source <= 3 ? (int32_t)(1u << (source - 1)) : 0;
}

/* ------------------------------------------------------------------------ */
/* Records                                                                   */
/* ------------------------------------------------------------------------ */

/* One camera of the camera list, 112 bytes. */
typedef struct VexoCameraListEntry {
  uint32_t camera_id;   /*   0: the user-defined camera id (1..254) */
  uint32_t device_id;   /*   4: USB from 1, Ethernet from 1001 */
  uint32_t sensor_id;   /*   8 */
  uint32_t in_use;      /*  12: non-zero when some process has it open */
  char serial[16];      /*  16 */
  char model[16];       /*  32: short model name */
  uint32_t status;      /*  48 */
  uint32_t reserved[2]; /*  52 */
  char full_model[32];  /*  60: full model name */
  uint32_t reserved2[5]; /* 92 */
} VexoCameraListEntry;

/* The camera list: the caller sets count to the room it allocated
 * (VEXO_CAMERA_LIST_SIZE(n) bytes); the library sets it to the entries
 * filled. */
typedef struct VexoCameraList {
  int32_t count;                  /* 0 */
  VexoCameraListEntry entries[1]; /* 4, count entries */
} VexoCameraList;
#define VEXO_CAMERA_LIST_SIZE(n) (4 + (size_t)(n) * sizeof(VexoCameraListEntry))

/* Camera information, 64 bytes. */
typedef struct VexoCameraInfo {
  char serial[12];  /*  0 */
  char maker[20];   /* 12 */
  char version[10]; /* 32 */
  char date[12];    /* 42 */
  uint8_t camera_id; /* 54: the user-defined id */
  uint8_t type;      /* 55: VEXO_CAMERA_TYPE_* */
  char reserved[8];  /* 56 */
} VexoCameraInfo;
#define VEXO_CAMERA_TYPE_USB 0x40
#define VEXO_CAMERA_TYPE_ETH 0x80

/* Sensor information, 80 bytes. */
typedef struct VexoSensorInfo {
  uint16_t sensor_id;       /*  0 */
  char model[32];           /*  2: sensor model name */
  char color_mode;          /* 34: VEXO_SENSOR_COLOR_* */
  char reserved0;           /* 35 */
  uint32_t max_width;       /* 36 */
  uint32_t max_height;      /* 40 */
  int32_t master_gain;      /* 44: 1 when the camera has a master gain */
  int32_t red_gain;         /* 48: 1 when it has a red gain */
  int32_t green_gain;       /* 52 */
  int32_t blue_gain;        /* 56 */
  int32_t global_shutter;   /* 60 */
  uint16_t pixel_size;      /* 64: in hundredths of a micrometre */
  char reserved[14];        /* 66 */
} VexoSensorInfo;
#define VEXO_SENSOR_COLOR_MONO 1
#define VEXO_SENSOR_COLOR_BAYER 2

/* Information on one filled image memory, 88 bytes. */
typedef struct VexoImageInfo {
  uint64_t frame_number;  /*  0: counts from 1 since the camera was opened */
  uint64_t timestamp_us;  /*  8: camera clock, microseconds */
  int32_t width;          /* 16 */
  int32_t height;         /* 20 */
  int32_t color_mode;     /* 24 */
  int32_t bits_per_pixel; /* 28 */
  double exposure_ms;     /* 32 */
  int32_t gain[4];        /* 40: master, red, green, blue */
  int32_t aoi_x;          /* 56 */
  int32_t aoi_y;          /* 60 */
  int32_t trigger_mode;   /* 64 */
  uint8_t reserved[12];   /* 68 */
  uint8_t sequencer_set;  /* 80: the set the image was taken with, or
                           * VEXO_SEQUENCER_SET_UNKNOWN */
  uint8_t reserved2[7];   /* 81 */
} VexoImageInfo;
/* sequencer_set of an image whose set the library cannot know. A camera
 * that sends no set with its frames is followed by the library along the
 * stored paths, one step per frame the camera took (counted by the frames'
 * block ids, so frames lost on the way still count); where the block ids
 * cannot tell how many frames went by, every later image of that run of
 * the sequence carries this value until sequencer mode is switched on
 * again. No camera has 256 sets: no set has this number, and a program
 * that finds no set of that number in its sequence treats the image as
 * belonging to none. */
#define VEXO_SEQUENCER_SET_UNKNOWN 255

/* Image-format list: a 24-byte header followed by `count` entries of
 * `entry_size` (192) bytes. */
typedef struct VexoImageFormatInfo {
  int32_t format_id;         /*   0 */
  uint32_t width;            /*   4 */
  uint32_t height;           /*   8 */
  int32_t x0;                /*  12 */
  int32_t y0;                /*  16 */
  uint32_t capture_modes;    /*  20 */
  int32_t binning_mode;      /*  24 */
  int32_t subsampling_mode;  /*  28 */
  char name[64];             /*  32 */
  double scaler_factor;      /*  96 */
  uint8_t reserved[88];      /* 104 */
} VexoImageFormatInfo;

typedef struct VexoImageFormatList {
  uint32_t entry_size;              /* 0: set by the caller to 192 */
  uint32_t count;                   /* 4: set by the caller to the room it has */
  uint8_t reserved[16];             /* 8 */
  VexoImageFormatInfo formats[1];   /* 24 */
} VexoImageFormatList;
#define VEXO_IMAGE_FORMAT_LIST_SIZE(n) (24 + (size_t)(n) * sizeof(VexoImageFormatInfo))

typedef struct VexoAoiRect {
  int32_t x, y, width, height;
} VexoAoiRect;

typedef struct VexoPoint {
  int32_t x, y; /* a position, or a size (width, height), or an increment */
} VexoPoint;

typedef struct VexoPixelClockRange {
  uint32_t minimum, maximum, increment; /* MHz */
} VexoPixelClockRange;

typedef struct VexoFlashParams {
  int32_t delay;    /* microseconds */
  uint32_t duration; /* microseconds */
} VexoFlashParams;

typedef struct VexoSequencerPath {
  int32_t path_index;
  int32_t next_set;
  int32_t trigger_source;
  int32_t reserved; /* written as 0 */
} VexoSequencerPath;

/* ------------------------------------------------------------------------ */
/* Operations                                                                */
/* ------------------------------------------------------------------------ */

/* X(ordinal, return type, name, parameter list, argument list). One list
 * serves the prototypes, the loader's table and the library's ordinal map. */
#define VEXO_API_OPERATIONS(X)                                                                     \
  /* Cameras */                                                                                    \
  X(237, int32_t, cl_open_camera, (VEXO_HCAM * camera, VexoWindow * window), (camera, window))     \
  X(239, int32_t, cl_close_camera, (VEXO_HCAM camera), (camera))                                   \
  X(247, int32_t, cl_get_number_of_cameras, (int32_t * count), (count))                            \
  X(335, int32_t, cl_get_camera_list, (VexoCameraList * list), (list))                             \
  X(241, int32_t, cl_get_camera_info, (VEXO_HCAM camera, VexoCameraInfo * info), (camera, info))   \
  X(213, int32_t, cl_get_sensor_info, (VEXO_HCAM camera, VexoSensorInfo * info), (camera, info))   \
  /* returns the version: major << 24 | minor << 16 | build */                                    \
  X(197, int32_t, cl_get_driver_version, (void), ())                                               \
  X(492, int32_t, cl_device_config, (VEXO_HCAM camera, uint32_t command, void *data, uint32_t size), \
    (camera, command, data, size))                                                                 \
  /* 1 = report each failing call on standard error, 0 = quiet; camera 0 = all */                 \
  X(25, int32_t, cl_set_error_report, (VEXO_HCAM camera, int32_t mode), (camera, mode))            \
  X(441, int32_t, cl_get_duration, (VEXO_HCAM camera, uint32_t mode, int32_t * duration),          \
    (camera, mode, duration))                                                                      \
  /* Image memory */                                                                               \
  X(36, int32_t, cl_alloc_image_mem,                                                               \
    (VEXO_HCAM camera, int32_t width, int32_t height, int32_t bits_per_pixel, char **memory,       \
     int32_t *id),                                                                                 \
    (camera, width, height, bits_per_pixel, memory, id))                                           \
  X(37, int32_t, cl_set_image_mem, (VEXO_HCAM camera, char *memory, int32_t id), (camera, memory, id)) \
  X(38, int32_t, cl_free_image_mem, (VEXO_HCAM camera, char *memory, int32_t id), (camera, memory, id)) \
  X(66, int32_t, cl_inquire_image_mem,                                                             \
    (VEXO_HCAM camera, char *memory, int32_t id, int32_t *width, int32_t *height,                  \
     int32_t *bits_per_pixel, int32_t *pitch),                                                     \
    (camera, memory, id, width, height, bits_per_pixel, pitch))                                    \
  X(19, int32_t, cl_get_image_mem, (VEXO_HCAM camera, void **memory), (camera, memory))            \
  X(20, int32_t, cl_get_image_mem_pitch, (VEXO_HCAM camera, int32_t * pitch), (camera, pitch))     \
  X(68, int32_t, cl_add_buffer, (VEXO_HCAM camera, char *memory, int32_t id), (camera, memory, id)) \
  X(69, int32_t, cl_clear_buffers, (VEXO_HCAM camera), (camera))                                   \
  X(395, int32_t, cl_init_image_queue, (VEXO_HCAM camera, int32_t mode), (camera, mode))           \
  X(393, int32_t, cl_wait_for_next_image,                                                          \
    (VEXO_HCAM camera, uint32_t timeout_ms, char **memory, int32_t *id),                           \
    (camera, timeout_ms, memory, id))                                                              \
  X(72, int32_t, cl_unlock_buffer, (VEXO_HCAM camera, int32_t id, char *memory), (camera, id, memory)) \
  X(439, int32_t, cl_get_image_info,                                                               \
    (VEXO_HCAM camera, int32_t id, VexoImageInfo *info, int32_t size), (camera, id, info, size))   \
  X(195, int32_t, cl_render_image,                                                                 \
    (VEXO_HCAM camera, int32_t id, VexoWindow *window, int32_t mode), (camera, id, window, mode))  \
  /* Capture */                                                                                    \
  /* cl_start_live with VEXO_GET_CURRENT returns 1 while live capture runs */                     \
  X(5, int32_t, cl_start_live, (VEXO_HCAM camera, int32_t wait), (camera, wait))                   \
  X(3, int32_t, cl_stop_live, (VEXO_HCAM camera, int32_t wait), (camera, wait))                    \
  X(4, int32_t, cl_capture_frame, (VEXO_HCAM camera, int32_t wait), (camera, wait))                \
  X(83, int32_t, cl_set_trigger_mode, (VEXO_HCAM camera, int32_t mode), (camera, mode))            \
  X(298, int32_t, cl_force_trigger, (VEXO_HCAM camera), (camera))                                  \
  X(12, int32_t, cl_set_display_mode, (VEXO_HCAM camera, int32_t mode), (camera, mode))            \
  /* Format and settings */                                                                        \
  /* cl_color_mode with VEXO_GET_CURRENT returns the current mode */                              \
  X(17, int32_t, cl_color_mode, (VEXO_HCAM camera, int32_t mode), (camera, mode))                  \
  X(73, int32_t, cl_get_color_depth,                                                               \
    (VEXO_HCAM camera, int32_t * bits_per_pixel, int32_t * color_mode),                            \
    (camera, bits_per_pixel, color_mode))                                                          \
  X(466, int32_t, cl_image_format, (VEXO_HCAM camera, uint32_t command, void *data, uint32_t size), \
    (camera, command, data, size))                                                                 \
  X(486, int32_t, cl_aoi, (VEXO_HCAM camera, uint32_t command, void *data, uint32_t size),         \
    (camera, command, data, size))                                                                 \
  /* with VEXO_GET_CURRENT / VEXO_GET_SUPPORTED these return a mode word */                       \
  X(348, int32_t, cl_binning, (VEXO_HCAM camera, int32_t mode), (camera, mode))                    \
  X(296, int32_t, cl_subsampling, (VEXO_HCAM camera, int32_t mode), (camera, mode))                \
  X(514, int32_t, cl_pixel_clock, (VEXO_HCAM camera, uint32_t command, void *data, uint32_t size), \
    (camera, command, data, size))                                                                 \
  X(231, int32_t, cl_set_frame_rate, (VEXO_HCAM camera, double fps, double *applied_fps),          \
    (camera, fps, applied_fps))                                                                    \
  X(221, int32_t, cl_get_frame_rate, (VEXO_HCAM camera, double *fps), (camera, fps))               \
  X(271, int32_t, cl_get_frame_time_range,                                                         \
    (VEXO_HCAM camera, double *shortest_s, double *longest_s, double *increment_s),                \
    (camera, shortest_s, longest_s, increment_s))                                                  \
  X(496, int32_t, cl_exposure, (VEXO_HCAM camera, uint32_t command, void *data, uint32_t size),    \
    (camera, command, data, size))                                                                 \
  /* with a VEXO_GET_GAIN_* query in master, returns that gain */                                 \
  X(215, int32_t, cl_hardware_gain,                                                                \
    (VEXO_HCAM camera, int32_t master, int32_t red, int32_t green, int32_t blue),                  \
    (camera, master, red, green, blue))                                                            \
  X(341, int32_t, cl_auto_parameter, (VEXO_HCAM camera, int32_t parameter, double *value, double *value2), \
    (camera, parameter, value, value2))                                                            \
  X(504, int32_t, cl_flash, (VEXO_HCAM camera, uint32_t command, void *data, uint32_t size),       \
    (camera, command, data, size))                                                                 \
  /* Sequencer and files */                                                                        \
  X(538, int32_t, cl_sequencer, (VEXO_HCAM camera, uint32_t command, void *data, uint32_t size),   \
    (camera, command, data, size))                                                                 \
  X(510, int32_t, cl_parameter_set, (VEXO_HCAM camera, uint32_t command, void *data, uint32_t size), \
    (camera, command, data, size))                                                                 \
  /* Events */                                                                                     \
  X(55, int32_t, cl_init_event, (VEXO_HCAM camera, VEXO_EVENT event, int32_t which),               \
    (camera, event, which))                                                                        \
  X(56, int32_t, cl_exit_event, (VEXO_HCAM camera, int32_t which), (camera, which))                \
  X(57, int32_t, cl_enable_event, (VEXO_HCAM camera, int32_t which), (camera, which))              \
  X(58, int32_t, cl_disable_event, (VEXO_HCAM camera, int32_t which), (camera, which))             \
  /* window null: stop posting this event */                                                       \
  X(217, int32_t, cl_enable_message, (VEXO_HCAM camera, int32_t which, VexoWindow * window),       \
    (camera, which, window))

#define VEXO_API_DECLARE_PROTOTYPE(ordinal, ret, name, params, args) ret name params;
VEXO_API_OPERATIONS(VEXO_API_DECLARE_PROTOTYPE)
#undef VEXO_API_DECLARE_PROTOTYPE

#define VEXO_API_DECLARE_POINTER_TYPE(ordinal, ret, name, params, args) typedef ret(*name##_fn) params;
VEXO_API_OPERATIONS(VEXO_API_DECLARE_POINTER_TYPE)
#undef VEXO_API_DECLARE_POINTER_TYPE

/* The library's one exported entry: the address of the operation with the
 * given ordinal, or null when the library has none. */
#define VEXO_API_ENTRY_NAME "vexo_api_proc_by_ordinal"
typedef void *(*vexo_api_proc_by_ordinal_fn)(int ordinal);

/* ------------------------------------------------------------------------ */
/* Layout checks                                                             */
/* ------------------------------------------------------------------------ */

#ifdef __cplusplus
#define VEXO_STATIC_ASSERT static_assert
#else
#define VEXO_STATIC_ASSERT _Static_assert
#endif

VEXO_STATIC_ASSERT(sizeof(VexoCameraListEntry) == 112, "camera list entry is 112 bytes");
VEXO_STATIC_ASSERT(offsetof(VexoCameraListEntry, device_id) == 4, "device id at 4");
VEXO_STATIC_ASSERT(offsetof(VexoCameraListEntry, in_use) == 12, "in use at 12");
VEXO_STATIC_ASSERT(offsetof(VexoCameraListEntry, serial) == 16, "serial at 16");
VEXO_STATIC_ASSERT(offsetof(VexoCameraListEntry, model) == 32, "model at 32");
VEXO_STATIC_ASSERT(offsetof(VexoCameraListEntry, full_model) == 60, "full model at 60");
VEXO_STATIC_ASSERT(offsetof(VexoCameraList, entries) == 4, "entries follow the count");
VEXO_STATIC_ASSERT(sizeof(VexoCameraInfo) == 64, "camera info is 64 bytes");
VEXO_STATIC_ASSERT(offsetof(VexoCameraInfo, serial) == 0, "serial at 0");
VEXO_STATIC_ASSERT(offsetof(VexoCameraInfo, camera_id) == 54, "camera id byte at 54");
VEXO_STATIC_ASSERT(sizeof(VexoSensorInfo) == 80, "sensor info is 80 bytes");
VEXO_STATIC_ASSERT(offsetof(VexoSensorInfo, model) == 2, "sensor model at 2");
VEXO_STATIC_ASSERT(offsetof(VexoSensorInfo, color_mode) == 34, "colour byte at 34");
VEXO_STATIC_ASSERT(offsetof(VexoSensorInfo, max_width) == 36, "max width at 36");
VEXO_STATIC_ASSERT(offsetof(VexoSensorInfo, max_height) == 40, "max height at 40");
VEXO_STATIC_ASSERT(offsetof(VexoSensorInfo, master_gain) == 44, "master gain flag at 44");
VEXO_STATIC_ASSERT(offsetof(VexoSensorInfo, red_gain) == 48, "red gain flag at 48");
VEXO_STATIC_ASSERT(offsetof(VexoSensorInfo, green_gain) == 52, "green gain flag at 52");
VEXO_STATIC_ASSERT(offsetof(VexoSensorInfo, blue_gain) == 56, "blue gain flag at 56");
VEXO_STATIC_ASSERT(sizeof(VexoImageInfo) == 88, "image info is 88 bytes");
VEXO_STATIC_ASSERT(offsetof(VexoImageInfo, sequencer_set) == 80, "set number at 80");
VEXO_STATIC_ASSERT(sizeof(VexoImageFormatInfo) == 192, "image format entry is 192 bytes");
VEXO_STATIC_ASSERT(offsetof(VexoImageFormatInfo, width) == 4, "format width at 4");
VEXO_STATIC_ASSERT(offsetof(VexoImageFormatInfo, height) == 8, "format height at 8");
VEXO_STATIC_ASSERT(offsetof(VexoImageFormatInfo, name) == 32, "format name at 32");
VEXO_STATIC_ASSERT(offsetof(VexoImageFormatList, formats) == 24, "format list header is 24 bytes");
VEXO_STATIC_ASSERT(sizeof(VexoAoiRect) == 16, "AOI rectangle is 16 bytes");
VEXO_STATIC_ASSERT(sizeof(VexoPoint) == 8, "AOI pair is 8 bytes");
VEXO_STATIC_ASSERT(sizeof(VexoPixelClockRange) == 12, "pixel-clock range is 12 bytes");
VEXO_STATIC_ASSERT(sizeof(VexoFlashParams) == 8, "flash parameters are 8 bytes");
VEXO_STATIC_ASSERT(sizeof(VexoSequencerPath) == 16, "sequencer path is 16 bytes");

#ifdef __cplusplus
}
#endif

#endif /* VEXO_API_H */
