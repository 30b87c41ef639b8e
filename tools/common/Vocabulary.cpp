/*
 * Holds the fixed word lists that names are composed from. Each getter builds its list once, on
 * the first call, from a space-separated UTF-8 literal, keeps it in a function-local static and
 * returns a reference that stays valid for the rest of the program. Order within a list is the
 * order of the literal, so the header's rule that common words come first is kept by writing them
 * first.
 */
#include "Vocabulary.h"

namespace zvtools::vocab {

namespace {
// Splits on single spaces and drops empty parts, so a doubled space never produces an empty word.
// For example, "奶 面" gives two entries.
QStringList words(const char *spaceSeparated)
{
    return QString::fromUtf8(spaceSeparated).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
} // namespace

const QVector<Category> &Categories()
{
    // An immediately invoked lambda fills the static in one go. Under C++11 rules a function-local
    // static is initialised only once, even when first called from several threads.
    static const QVector<Category> c = [] {
        QVector<Category> r;
        // Categories keep the order of the add calls below, so Categories()[i] is the i-th add.
        // The demo shop pairs its price bands with the first ten categories by this position.
        const auto add = [&](const char *type, const char *products, const char *specs) {
            r.push_back({QString::fromUtf8(type), words(products), words(specs)});
        };
        add("乳制品", "纯牛奶 酸奶 高钙牛奶 奶粉 低脂牛奶 风味酸牛奶 乳酸菌饮品 奶酪棒 早餐奶 甜牛奶 脱脂奶粉 炼乳 黄油 奶片",
            "250ml 200ml*12盒 1L 180g 900g 400g 利乐包 家庭装 礼盒装 10包");
        add("饮料", "矿泉水 饮用天然水 绿茶 冰红茶 橙汁 可乐 雪碧 苏打水 凉茶 运动饮料 椰汁 功能饮料 柠檬茶 果粒橙 气泡水 酸梅汤",
            "550ml 500ml 1.5L 2L 330ml*24罐 380ml 600ml*15瓶 310ml 4L 整箱");
        add("方便食品", "方便面 红烧牛肉面 老坛酸菜面 火腿肠 自热火锅 螺蛳粉 酸辣粉 泡面 八宝粥 午餐肉 即食米饭 拌面",
            "120g 5连包 桶装 袋装 105g*24袋 400g 340g 360g 整箱");
        add("休闲零食", "薯片 饼干 巧克力 瓜子 坚果 牛肉干 辣条 海苔 果冻 蛋卷 威化饼干 夹心饼干 话梅 糖果 棒棒糖 爆米花 锅巴 山楂片",
            "70g 100g 150g 200g 500g 1kg 罐装 盒装 散装 分享装");
        add("粮油调味", "大米 食用油 花生油 菜籽油 酱油 生抽 老抽 陈醋 香醋 食盐 白砂糖 味精 鸡精 蚝油 料酒 豆瓣酱 面粉 挂面 芝麻油 火锅底料",
            "5kg 10kg 2.5kg 1.8L 5L 500ml 800ml 400g 1kg 250g");
        add("酒类", "啤酒 白酒 红酒 黄酒 米酒 葡萄酒 干红葡萄酒 清爽啤酒 纯生啤酒 果酒",
            "500ml 330ml*24罐 750ml 52度500ml 42度 6瓶装 整箱 礼盒装");
        add("日化用品", "洗衣液 洗衣粉 洗洁精 柔顺剂 消毒液 洗衣凝珠 肥皂 洗手液 漂白剂 衣物除菌液",
            "2kg 3kg 1.5kg 500g 1L 450ml 52颗 3块装 补充装");
        add("个人护理", "洗发水 沐浴露 牙膏 牙刷 护发素 洗面奶 润肤露 香皂 剃须刀 卫生巾 面霜 防晒霜 漱口水",
            "400ml 750ml 120g 180g 2支装 4支装 100ml 50g 10片 旅行装");
        add("家居清洁", "垃圾袋 拖把 抹布 清洁球 洁厕灵 玻璃水 保鲜膜 保鲜袋 钢丝球 百洁布", "大号 中号 小号 30只 100只 5卷 2个装 套装");
        add("纸品湿巾", "抽纸 卷纸 湿巾 手帕纸 厨房纸 面巾纸 婴儿湿巾", "3层 4层 130抽*6包 10卷 80片 10包 24卷 整提");
        add("文具办公", "中性笔 笔记本 铅笔 橡皮 胶带 订书机 文件夹 便利贴 计算器 固体胶 马克笔 作业本", "0.5mm 黑色 蓝色 红色 A4 A5 12支装 10本 单个");
        add("母婴用品", "纸尿裤 婴儿奶粉 奶瓶 米粉 婴儿湿巾 拉拉裤 辅食 磨牙饼干", "S码 M码 L码 XL码 800g 240ml 1段 2段 3段");
        add("冷冻食品", "速冻水饺 汤圆 冰淇淋 雪糕 速冻包子 鱼丸 牛肉丸 手抓饼 鸡翅 馄饨", "500g 1kg 400g 20只 盒装 袋装 家庭装");
        add("烘焙糕点", "面包 蛋糕 月饼 吐司 蛋黄派 沙琪玛 绿豆糕 麻花 法式小面包 手撕面包", "400g 200g 6枚 礼盒 散称 整箱");
        add("茶叶冲调", "铁观音 龙井茶 普洱茶 红茶 绿茶 咖啡 速溶咖啡 奶茶 蜂蜜 麦片 藕粉 豆奶粉 菊花茶", "250g 500g 100g 50条 20包 罐装 礼盒装 袋装");
        add("生鲜果蔬", "苹果 香蕉 橙子 西瓜 葡萄 土豆 西红柿 黄瓜 白菜 鸡蛋 猪肉 牛肉 鸡胸肉 草莓", "500g 1kg 散称 盒装 10枚 30枚 一份");
        add("厨房用品", "炒锅 菜刀 砧板 碗 筷子 保温杯 饭盒 汤锅 铲子 调料瓶", "28cm 30cm 单个 10双 套装 500ml 1L");
        add("小家电", "电饭煲 电水壶 吹风机 电风扇 豆浆机 榨汁机 电磁炉 台灯 插线板 充电宝", "3L 4L 1.7L 白色 黑色 单个 标准款 升级款");
        add("宠物用品", "猫粮 狗粮 猫砂 宠物零食 猫罐头", "1.5kg 2kg 10kg 85g 罐装 袋装");
        add("保健食品", "维生素C 钙片 蛋白粉 鱼油 枸杞 红枣 阿胶糕 燕窝", "60片 100粒 400g 500g 礼盒装 瓶装");
        return r;
    }();
    return c;
}

const QStringList &Brands()
{
    static const QStringList w = words(
        "康师傅 统一 伊利 蒙牛 农夫山泉 娃哈哈 怡宝 百事 可口可乐 旺旺 达利园 好丽友 三只松鼠 良品铺子 百草味 洽洽 "
        "金龙鱼 鲁花 福临门 海天 李锦记 老干妈 太太乐 恒顺 青岛 雪花 燕京 百威 茅台 五粮液 泸州老窖 汾酒 张裕 长城 "
        "蓝月亮 立白 奥妙 超能 雕牌 舒肤佳 海飞丝 飘柔 潘婷 清扬 高露洁 佳洁士 云南白药 黑人 中华 维达 清风 心相印 "
        "洁柔 得力 晨光 真彩 三菱 帮宝适 花王 好奇 飞鹤 贝因美 思念 三全 湾仔码头 安井 和路雪 光明 君乐宝 三元 "
        "桃李 盼盼 美的 苏泊尔 九阳 格力 小米 公牛 得宝 天福 张一元 雀巢 麦斯威尔 香飘飘 汤臣倍健 同仁堂 王老吉 加多宝 "
        "元气森林 东鹏 红牛 脉动 北冰洋 冰峰 大白兔 徐福记 德芙 士力架 奥利奥 乐事 上好佳 卫龙 周黑鸭 绝味 今麦郎 白象 "
        "五谷道场 华丰 鲜农 本地 自营 惠民 家家乐 田园 金锣 双汇 雨润 皇上皇 稻香村 五芳斋 思念 北大荒 十月稻田");
    return w;
}

const QStringList &RareBrands()
{
    // Brands with uncommon characters, so a name search for one of them matches only the few goods
    // that carry it.
    static const QStringList w = words("龘记坊 燚鑫 犇牛 淼森 鼋头渚 饕餮坊 翀飞 骉马 垚土 赟达");
    return w;
}

const QStringList &Qualifiers()
{
    static const QStringList w = words(
        "经典 原味 香辣 麻辣 红烧 五香 番茄 草莓味 香草味 柠檬味 无糖 低糖 高钙 全脂 特浓 新鲜 有机 精选 优选 "
        "家庭 儿童 清香 浓香 黑糖 蜂蜜 海盐 芝士 抹茶 巧克力味 椰香 蓝莓 葡萄味 香橙 薄荷 酸甜 劲爽 醇香 特级 一级");
    return w;
}

const QStringList &Origins()
{
    static const QStringList w = words("北京 上海 广东 浙江 江苏 山东 四川 福建 河南 湖北 湖南 黑龙江 内蒙古 新疆 云南 进口");
    return w;
}

const QStringList &Cities()
{
    static const QStringList w = words("北京 上海 广州 深圳 杭州 南京 成都 武汉 西安 重庆 天津 苏州 长沙 郑州 青岛 厦门 宁波 合肥 济南 昆明");
    return w;
}

const QStringList &Shelves()
{
    static const QStringList w = words("A区一排 A区二排 A区三排 B区一排 B区二排 B区三排 C区冷柜 C区冻柜 D区货架 仓库");
    return w;
}

const QStringList &SupplierWords()
{
    static const QStringList w = words("华联 永辉 鑫源 恒达 宏发 金盛 顺丰 利民 长江 东方 万家 福源 瑞祥 嘉禾 兴旺 天成 众诚 锦绣 新世纪 佳美");
    return w;
}

const QStringList &Surnames()
{
    static const QStringList w = words("王 李 张 刘 陈 杨 黄 赵 吴 周 徐 孙 马 朱 胡 郭 何 高 林 罗 郑 梁 谢 宋 唐 许 韩 冯 邓 曹 彭 曾 肖 田 董 袁 潘 于 蒋 蔡 欧阳 司马");
    return w;
}

const QStringList &GivenChars()
{
    static const QStringList w = words("伟 芳 娜 秀 敏 静 丽 强 磊 军 洋 勇 艳 杰 娟 涛 明 超 秀兰 霞 平 刚 桂英 华 建 国 红 玉 文 晨 欣 怡 浩 宇 婷 雪 梅 兰 鹏 飞 子 涵 轩 瑞 嘉 琪");
    return w;
}

const Fragments &NameFragments()
{
    // Six groups of five or fewer fragments: one, two and three characters long, each length
    // common and rare. Every rare fragment is taken from the rare brands, so it should hit only a
    // handful of rows.
    static const Fragments f{
        words("奶 面 茶 水 酒"),
        words("龘 燚 犇 鼋 饕"),
        words("牛奶 饼干 洗发 矿泉 红烧"),
        words("饕餮 鼋头 燚鑫 翀飞 龘记"),
        words("纯牛奶 方便面 矿泉水 洗衣液 巧克力"),
        words("饕餮坊 鼋头渚 龘记坊"),
    };
    return f;
}

} // namespace zvtools::vocab
