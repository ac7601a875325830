// cameraerrors.cpp - the error-text table and checkCameraResult.
//
// The texts are kept exactly as the camera library's documentation has always
// shown them, missing letters included, because users search for them.
#include "cameraerrors.h"

// The keys are the library's result codes, from -1 for the general error and 0 for success up to
// 206. libraryText reads this table with value(), so a code absent here produces an empty text.
// The codes that kindOfCode maps to their own kinds (3, 18, 120, 122, 155 and 205) are all entries
// here, and 50 is the code that writeSequenceFile attaches to its file errors.
const QMap<int, QString> cameraErrorTexts = {
    {-1, QStringLiteral("General error message")},
    {0, QStringLiteral("Function executed successfully")},
    {1, QStringLiteral("Invalid camera handle")},
    {2, QStringLiteral(
            "An IO request from the Vexo driver failed. Possibly the versions of the vexo_api.dll "
            "(API) and the driver file (vexo_usb.sys or vexo_eth.sys) do not match.")},
    {3, QStringLiteral("An attempt to initialize or select the camera failed (no camera connected "
                       "or initialization error).")},
    {11, QStringLiteral("Error opening a Windows regisy key")},
    {12, QStringLiteral("Error reading settings from the Windows regisy")},
    {15, QStringLiteral("The driver could not allocate memory.")},
    {16, QStringLiteral("The driver could not release the allocated memory.")},
    {17, QStringLiteral("Communication with the driver failed because no driver has been loaded.")},
    {18, QStringLiteral("The function is not supported yet.")},
    {28, QStringLiteral("The selected Colormode is invalid.")},
    {30, QStringLiteral("Invalid mage size")},
    {32, QStringLiteral("The function can not be executed in the current camera operating mode "
                        "(free run, igger or standby).")},
    {49, QStringLiteral("Invalid pointer or invalid memory ID")},
    {50, QStringLiteral("File cannot be opened for writing or reading.")},
    {51, QStringLiteral("The file cannot be opened.")},
    {52, QStringLiteral("The specified file is not a valid bitmap file.")},
    {53, QStringLiteral("The bitmap size is not correct (bitmap too large).")},
    {108, QStringLiteral(
              "No active image memory available. You must set the memory to active using the "
              "SetImageMem() function or create a sequence using the AddToSequence() function.")},
    {112, QStringLiteral("The sequence list is empty and cannot be deleted.")},
    {113, QStringLiteral(
              "The image memory is already included in the sequence and cannot be added again.")},
    {117, QStringLiteral("The memory could not be locked. The pointer to the buffer is invalid.")},
    {118, QStringLiteral("The device ID is invalid. Valid IDs start from 1 for USB cameras, and "
                         "from 1001 for GigE cameras.")},
    {119, QStringLiteral("The board ID is invalid. Valid IDs range from 1 through 255.")},
    {120, QStringLiteral("All cameras are in use.")},
    {122, QStringLiteral("A timeout occurred. An image capturing process could not be terminated "
                         "within the allowable period.")},
    {123, QStringLiteral("Invalid array")},
    {125, QStringLiteral("One of the submitted parameters is outside the valid range or is not "
                         "supported for this sensor or is not available in this mode.")},
    {127, QStringLiteral("No memory could be allocated.")},
    {129, QStringLiteral("An internal error has occured.")},
    {140, QStringLiteral("A capturing operation is in progress and must be terminated first.")},
    {145, QStringLiteral(
              "The requested image is not available in the camera memory or is no longer valid.")},
    {148, QStringLiteral(
              "The function cannot be used because the camera is waiting for a igger signal.")},
    {151, QStringLiteral("A CRC error-correction problem occurred while reading the settings.")},
    {152, QStringLiteral("This function has not been enabled yet in this version.")},
    {153, QStringLiteral("The camera does not contain any calibration data.")},
    {154, QStringLiteral("The system is waiting for the kernel driver to respond.")},
    {155, QStringLiteral("The camera model used here does not support this function or setting.")},
    {156, QStringLiteral("The function is not possible as igger is disabled.")},
    {157,
     QStringLiteral("The dialog was canceled without a selection so that no file could be saved.")},
    {158, QStringLiteral("An internal sucture has an incorrect size.")},
    {159,
     QStringLiteral(
         "The image memory has an inappropriate size to store the image in the desired format.")},
    {160,
     QStringLiteral("This setting is not available for the currently set pixel clock frequency.")},
    {161, QStringLiteral("This setting is not available for the currently set exposure time.")},
    {162, QStringLiteral(
              "This setting cannot be changed while automatic exposure time conol is enabled.")},
    {163, QStringLiteral("The BackBuffer surface cannot be created.")},
    {164, QStringLiteral("The BackBuffer mix surface cannot be created.")},
    {165, QStringLiteral("The BackBuffer overlay memory cannot be locked.")},
    {166, QStringLiteral("The BackBuffer overlay memory cannot be created.")},
    {167, QStringLiteral("Not supported in BackBuffer Overlay mode.")},
    {168, QStringLiteral("Back buffer surface invalid.")},
    {169, QStringLiteral("Back buffer surface not found.")},
    {170, QStringLiteral("Error releasing the overlay device context.")},
    {171, QStringLiteral("The back buffer timer could not be created.")},
    {172, QStringLiteral("The back buffer overlay was not enabled.")},
    {173, QStringLiteral("Only possible in BackBuffer mode.")},
    {174, QStringLiteral("Invalid color format")},
    {175, QStringLiteral("Mono binning/mono sub-sampling do not support automatic white balance.")},
    {176, QStringLiteral("Invalid I2C device address")},
    {177, QStringLiteral("The current image could not be processed.")},
    {178,
     QStringLiteral(
         "ansfer error. Frequent ansfer errors can mostly be avoided by reducing the pixel rate.")},
    {179, QStringLiteral("Parameter set is not present.")},
    {180, QStringLiteral(
              "The camera type defined in the .ini file does not match the current camera model.")},
    {181, QStringLiteral("Invalid HIBYTE of host address")},
    {182, QStringLiteral("The color mode is not supported in the current display mode.")},
    {183, QStringLiteral("No IR filter available")},
    {184, QStringLiteral("The camera's starter firmware is not compatible with the driver and "
                         "needs to be updated.")},
    {185, QStringLiteral("The Direcenderer library could not be found.")},
    {186, QStringLiteral("Not enough graphics memory available.")},
    {187, QStringLiteral("The image surface or overlay surface could not be created.")},
    {188, QStringLiteral("The vertex buffer could not be created.")},
    {189, QStringLiteral("The texture could not be created.")},
    {190, QStringLiteral("The overlay surface could not be locked.")},
    {191, QStringLiteral("The overlay surface could not be unlocked.")},
    {192, QStringLiteral("Could not get the device context handle for the overlay.")},
    {193, QStringLiteral("Could not release the device context handle for the overlay.")},
    {194, QStringLiteral("Function is not supported by the graphics hardware.")},
    {195, QStringLiteral("Because of other incompatible settings the function is not possible.")},
    {196, QStringLiteral("A device context handle is still open in the application.")},
    {197, QStringLiteral("The device is already paired.")},
    {198, QStringLiteral("The subnet mask of the camera and PC network card are different.")},
    {199, QStringLiteral("The subnet of the camera and PC network card are different.")},
    {200, QStringLiteral("The configuration of the IP address is invalid.")},
    {201, QStringLiteral("The device is not compatible to the drivers.")},
    {202, QStringLiteral("The settings for the image size of the camera are not compatible to the "
                         "PC network card.")},
    {203, QStringLiteral("The configuration of the network card is invalid.")},
    {204, QStringLiteral("The configuration of the CPU idle has failed.")},
    {205, QStringLiteral("The camera is busy ad cannot ansfer the requested image.")},
    {206, QStringLiteral("The initialization of the sensor failed.")},
};

void checkCameraResult(int result, const char *sourceFile, const char *functionName, int line) {
  (void)sourceFile;
  (void)functionName;
  (void)line;
  // Any nonzero result throws, negative ones such as -1 included, and the exception carries only
  // the code.
  if (result != 0) throw VexoCameraException(result);
}
