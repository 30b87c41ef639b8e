#pragma once

class WindowRegistry;

// Registers the windows of the chain exchange: "数据导入导出"
// (TfrmDataInAndOutTool) and "连锁店信息" (TfrmFShopClass).
void RegisterExchangeWindows(WindowRegistry &registry);
