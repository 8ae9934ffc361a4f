/*
 * Gives FtpClient its defaulted destructor in its own source file.
 */
#include "transfer/FtpClient.h"

FtpClient::~FtpClient() = default;
