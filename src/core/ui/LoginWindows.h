#pragma once

class WindowRegistry;

// Registers the operator and rights windows: "管理员设置" (TfrmUserClass),
// "操作权限设置" (TfrmUserRight) and "更改管理员密码" (TfrmRePwd).
void RegisterLoginWindows(WindowRegistry &registry);
