#pragma once
// Saving the shop's parameters ("系统参数" row and the workstation's INI
// keys) and the shop's identity, as the parameter and shop windows edit them.
#include <QString>
#include <optional>

class TDM;

// The parameter window's values as the operator left them: numbers as
// typed, lists by their text or position.
struct ParameterForm {
    // Basic page.
    int 会员积分方式 = 0;
    QString 会员积分_金额, 会员积分_数量;
    int 会员积分规则 = 0;
    bool 会员是否允许欠款 = false;
    QString 会员卡内的最高欠款额;
    bool 是否给会员介绍人积分 = false;
    QString 是否给会员介绍人积分_积分值;
    bool 是否每推荐会员一名一次性奖励积分 = false;
    QString 每推荐会员一名一次性奖励积分;
    bool 会员是否享受按会员类型打折优惠 = false, 会员是否享受冲值增值优惠 = false, 会员积分剩余金额累计到下次积分 = false;
    QString 小票打印份数;
    bool 会员销售时打印小票 = false, 销售退货时打印小票 = false, 会员充值时打印小票 = false;
    QString 小票标题1, 小票标题2, 小票脚注1, 小票脚注2, 小票脚注3;
    bool 当前是否促销 = false;
    int 促销打折方式 = 0;
    QString 促销打折_全场打折率;
    int 促销打折_会员打折方式 = 0;
    bool 启动显示库存报警信息 = false, 启动显示会员事件提醒 = false, 启动显示欠款会员信息 = false;
    bool 启动会员卡余额不足提醒 = false;
    QString 余额提醒限值;
    bool 启动显示会员生日提醒 = false;
    QString 会员生日提醒提前天数;
    bool 启动显示会员卡到期提醒 = false;
    QString 会员卡到期提醒提前天数;
    int 退货时退货价的依据 = 0;
    QString Pagesize;
    QString PosNo;
    bool 过滤编号 = false, 过滤条形码 = false, 过滤辅助条码 = false, 过滤名称 = false, 过滤拼音简码 = false;

    // Device page.
    bool 是否有小票机 = false;
    QString 小票机类型, 小票打印机端口, 小票机编号, 小票机名称, 小票机打印字体, 小票机走纸行数;
    bool 小票机是否接钱箱 = false;
    bool 是否有磁卡读写器 = false;
    QString 磁卡读写器类型, 磁卡读写器端口;
    int 磁卡读写器磁道 = 2;   // 1..3
    bool 是否有顾客显示器 = false;
    QString 顾显类型, 顾显端口, 顾显波特率;
    bool 是否有ID卡读卡器 = false;
    QString ID卡读卡器端口, ID卡读卡器波特率;
    bool 是否有条码打印机 = false;
    int 条码打印机属性 = 0;
    QString 条码打印机类型, 条码打印机端口;

    // The values of the run (after LoadParameters).
    static ParameterForm FromCurrent(const TDM &dm);
};

// A field that stops the save: its name (the form member) and the message.
struct ParameterFault {
    QString field;
    QString message;
};

namespace ParameterStore {

// Fills empty fields with their defaults and checks every number; the first
// field that is not a number is returned and nothing may be saved.
std::optional<ParameterFault> Prepare(ParameterForm &form);
// Saves a prepared form: the row, then the INI keys, then LoadParameters and
// the log line "修改[系统参数]". Raises ZvError (nothing written) when the row
// cannot be saved or the INI file is missing.
void Save(TDM &dm, const ParameterForm &form);

// The shop's identity in the parameter row.
struct ShopInfo {
    QString 店铺编号, 店铺名称, 联系电话, 传真号码, 邮编, 所在地址, 备注;
};
ShopInfo LoadShopInfo(TDM &dm);
// Saves the identity; ShopNo and ShopName take the trimmed values and the
// log line "修改店铺信息" is written.
void SaveShopInfo(TDM &dm, const ShopInfo &info);

} // namespace ParameterStore
