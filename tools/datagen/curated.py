"""The hand-made parts of the mixed word library: what is left out and what is added by hand."""

# Function words: articles, pronouns, auxiliaries and modals, the prepositions and conjunctions
# that only join, contractions, fillers and abbreviations. A meaning for them would be a grammar
# note, not a word the quiz can offer. Function words with a meaning of their own (because,
# behind, always, here, why, one) are not listed and stay in the library.
FUNCTION_WORDS = set("""
a an the this that these those ones oneself
i me my mine myself you your yours yourself yourselves he him his himself she her hers herself
it its itself we us our ours ourselves they them their theirs themselves whom
am is are was were be been being do does did done doing have has had having
will would shall should can could may might must ought
and or but nor so yet for if than as
of in on at to from by with into onto upon unto amongst
oh ah um uh hmm yeah yep nope ok hey ha huh eh wow
etc ie eg vs mr mrs ms dr st jr sr tv
s t d ll m re ve don didn doesn isn aren wasn weren haven hasn hadn won wouldn shouldn couldn
ain gonna wanna gotta lemme
""".split())

# Proper nouns a learner's word list carries, written with their capital letter: days, months,
# continents, the larger countries with their languages and peoples, holidays. Every other
# capitalised word is a name and stays out.
PROPER_WORDS = set("""
Monday Tuesday Wednesday Thursday Friday Saturday Sunday
January February March April May June July August September October November December
Africa America Asia Europe Australia
China Japan Korea India Russia Canada Mexico Brazil Egypt Britain England Scotland Ireland
France Germany Italy Spain Greece
English Chinese Japanese Korean Indian Russian Canadian Mexican Egyptian British Scottish Irish
French German Italian Spanish Greek American African Asian European Australian
Christmas Easter Thanksgiving God
Dutch Swedish Turkish Portuguese Hungarian Danish Brazilian Norwegian Vietnamese Thai Austrian
Welsh Persian Czech Belgian Hawaiian Israeli Ukrainian Finnish Romanian Swiss Arab Arabic Hebrew
Latin Soviet Roman Christian Christianity Catholic Protestant Jewish Muslim Buddhist Hindu Bible
Buddha Nazi Pacific Atlantic Arctic Mediterranean Caribbean Halloween Olympic Renaissance
Victorian Mars Venus Jupiter
""".split())

# Given names, surnames and place names that the subtitles store capitalised and that are also a
# rarer word: their count there is the name's, so the word would stand far above its real place
# (Jack, Frank, Holly, Newton). Read by hand from the capitalised words of the ranking.
NAMES = set("""
jack frank nick ray victor sally sue carol eve sandy pat mason porter archer lance reed glen holly
newton hamlet viola li col cam gamma coke frost pike flint colt gale moss berry marsh hardy stern
dean bud peg smith woo brace
""".split())

# Words that Wikipedia's editing and markup carry far up its ranking (delete, align, template) and
# the abbreviations of its references: ranked by the subtitles alone.
MARKUP_WORDS = set("""
delete deletion align modify user notable overlap template archive edit consensus copyright
category nom admin merge alt rename width wiki speedy revert bytes citations rationale
jan feb mar apr jun jul aug sep sept oct nov dec vol gov ga ff pp px
""".split())

# British spellings and their American partners: one entry, under the British spelling that
# Chinese textbooks teach, with the American one in its meaning ("colour": 颜色（美 color）),
# ranked by the commoner of the two.
SPELLING_PAIRS = {
    "colour": "color", "favourite": "favorite", "centre": "center", "theatre": "theater",
    "honour": "honor", "labour": "labor", "realise": "realize", "organise": "organize",
    "defence": "defense", "grey": "gray", "neighbour": "neighbor", "behaviour": "behavior",
    "neighbourhood": "neighborhood", "licence": "license", "harbour": "harbor",
    "offence": "offense", "catalogue": "catalog", "humour": "humor", "recognise": "recognize",
    "apologise": "apologize", "jewellery": "jewelry", "flavour": "flavor", "rumour": "rumor",
    "armour": "armor", "tumour": "tumor", "analyse": "analyze", "criticise": "criticize",
    "organisation": "organization", "civilisation": "civilization", "fibre": "fiber",
    "litre": "liter", "mould": "mold", "pyjamas": "pajamas", "aluminium": "aluminum",
    "moustache": "mustache", "sceptical": "skeptical", "dialogue": "dialog",
    "colourful": "colorful", "favour": "favor", "endeavour": "endeavor", "vapour": "vapor",
    "kilometre": "kilometer", "centimetre": "centimeter", "metre": "meter",
    "traveller": "traveler", "jeweller": "jeweler", "plough": "plow", "sombre": "somber",
    "honourable": "honorable", "behavioural": "behavioral", "emphasise": "emphasize",
    "specialise": "specialize", "memorise": "memorize", "summarise": "summarize",
}

# Words the library never carries, whatever the dictionary says: slurs, vulgar words and words
# whose only short meaning is offensive.
BLOCKED_WORDS = set("""
fuck fucking fucked fucker motherfucker shit shitty crap damn damned goddamn bitch bastard ass asshole
dick cock pussy cunt whore slut fag faggot nigger nigga retard retarded twat wank wanker
bollocks bugger piss pissed prick tits boobs dyke homo tranny spic chink gook kike wop
negro jap paki porn porno rape rapist sexy horny penis vagina anus
""".split())

# Confident words added by hand for the letters the ranking leaves thin. The word-chain game
# needs every initial letter.
HAND_WORDS = [
    ("x-ray", "X光"),
    ("xerox", "复印"),
    ("xylophone", "木琴"),
    ("xenophobia", "仇外心理"),
    ("xenon", "氙"),
    ("xylem", "木质部"),
    ("xmas", "圣诞节"),
    ("xanthic", "黄色的"),
    ("xerography", "静电复印术"),
    ("xiphoid", "剑状的"),
    ("zebra", "斑马"),
    ("zero", "零"),
    ("zoo", "动物园"),
    ("zone", "区域"),
    ("zip", "拉链"),
    ("zinc", "锌"),
    ("zeal", "热情"),
    ("zenith", "顶点"),
    ("zigzag", "之字形"),
    ("zoom", "变焦"),
    ("zodiac", "黄道带"),
    ("zucchini", "西葫芦"),
]

# A meaning chosen by hand where the automatic pick is a fair but odd choice for a learner.
MEANING_OVERRIDES = {
    "little": "小，一点", "nothing": "没有东西", "give": "给", "rock": "岩石，摇滚",
    "note": "笔记，便条", "soon": "不久，很快", "third": "第三", "fourth": "第四",
    "fifth": "第五", "sixth": "第六", "seventh": "第七", "eighth": "第八", "ninth": "第九",
    "tenth": "第十", "ready": "准备好的", "phone": "电话", "completely": "完全",
    "available": "可用的", "person": "人", "hot": "热", "exactly": "正是，确切地",
    "idea": "主意，想法", "nice": "好，美好", "club": "俱乐部", "press": "按，压",
    "round": "圆的，一轮", "running": "跑步", "medical": "医学的", "body": "身体",
    "light": "光，轻", "close": "关，近", "ask": "问，请求", "hard": "硬，困难",
    "stay": "停留，待", "band": "乐队", "cover": "覆盖，封面", "subject": "主题，科目",
    "check": "检查", "watch": "看，手表", "most": "最，大多数", "own": "自己的",
    "great": "伟大的，很好的", "number": "数字，号码", "point": "点，要点", "bit": "一点",
    "human": "人类", "field": "田野，领域", "seem": "似乎，好像", "original": "原来的",
    "result": "结果", "space": "空间", "example": "例子", "period": "时期",
    "size": "大小，尺寸", "sort": "种类", "comment": "评论", "site": "地点，网站",
    "piece": "块，片", "account": "账户", "post": "帖子，职位", "notice": "注意，通知",
    "complete": "完成，完整的", "simply": "简单地，只是", "judge": "法官，判断",
    "back": "后面，背部", "right": "正确，右边", "team": "队，团队", "day": "天，日子",
    "home": "家", "say": "说", "part": "部分", "show": "表演，显示", "state": "国家，状态",
    "head": "头，首脑", "different": "不同的", "line": "线，行", "set": "放置，一套",
    "move": "移动", "call": "叫，打电话", "lot": "许多", "list": "列表，清单",
    "run": "跑", "money": "钱", "area": "地区，面积", "fine": "好的，罚款",
    "care": "关心，照顾", "age": "年龄，时代", "full": "满的",
    "several": "几个", "mind": "头脑，介意", "able": "能够的",
    "true": "真的", "hit": "打，击中", "present": "礼物，现在的", "turn": "转动，轮流",
    "hold": "拿着，举行", "main": "主要的", "local": "当地的", "deal": "交易，处理",
    "lead": "领导，带领", "act": "行为，表演", "form": "形式，表格", "cut": "切，剪",
    "pay": "付钱", "total": "总的，总数", "usually": "通常", "finally": "最后，终于",
    "fall": "落下，秋天", "stand": "站", "break": "打破，休息", "figure": "数字，人物",
    "earth": "地球", "sun": "太阳", "hotel": "旅馆，饭店",
    "process": "过程", "interest": "兴趣，利息", "drive": "开车，驱动",
    "wish": "希望，愿望", "summer": "夏天", "month": "月", 
    "moment": "片刻，时刻", "ahead": "在前面", "block": "街区，阻止", 
    "grand": "宏伟的", "ship": "船", "study": "学习，研究", "master": "主人，大师",
    "data": "数据", "track": "轨道，追踪", "social": "社会的",
    "political": "政治的", "national": "国家的", "personal": "个人的", "official": "官方的，官员",
    "military": "军事的", "public": "公共的，公众", "private": "私人的", "common": "普通的，共同的",
    "young": "年轻的", "strong": "强壮的，强烈的", "special": "特别的", "free": "自由的，免费的",
}

# Reviewed by hand over the first 1,200 words of the ranking.
MEANING_OVERRIDES.update({
    "teacher": "老师", "coffee": "咖啡", "beer": "啤酒", "winner": "获胜者", "bright": "明亮的，聪明的",
    "smart": "聪明的", "tall": "高的", "detail": "细节", "activity": "活动", "willing": "愿意的",
    "responsible": "负责的", "suddenly": "突然", "opinion": "意见", "afraid": "害怕的",
    "birth": "出生", "easily": "容易地", "entirely": "完全", "plenty": "大量，充足",
    "generally": "一般，通常", "fully": "完全，充分", "photo": "照片", "tower": "塔",
    "owner": "主人，物主", "familiar": "熟悉的", "obviously": "显然", "obvious": "明显的",
    "vice": "恶习", "upset": "难过的，打乱", "hardly": "几乎不", "parent": "父亲或母亲",
    "wind": "风", "row": "排，行", "square": "正方形，广场", "rich": "富有的",
    "popular": "流行的，受欢迎的", "earlier": "早些时候", "likely": "可能的", "modern": "现代的",
    "opening": "开口，开幕", "possibly": "可能", "minister": "部长", "senior": "年长的，高级的",
    "civil": "公民的", "positive": "积极的，肯定的", "network": "网络", "channel": "频道",
    "spot": "地点，斑点", "memory": "记忆", "remain": "保持，剩下", "response": "回应，反应",
    "terrible": "可怕的", "argument": "争论", "topic": "话题", "receive": "收到",
    "native": "本地的，本地人", "extremely": "极其", "specifically": "特别地", "sale": "销售",
    "fill": "填满", "produce": "生产", "tournament": "锦标赛", "truth": "真相",
    "count": "数，计算", "charge": "收费，负责", "step": "步，步骤", "straight": "直的",
    "beat": "打，击败", "female": "女性", "male": "男性", "particular": "特别的",
    "finish": "完成", "regular": "定期的，普通的", "access": "访问，进入", "everybody": "每个人",
    "deep": "深的", "various": "各种各样的", "cool": "凉的，酷", "ring": "戒指，铃声",
    "location": "位置", "quick": "快的", "drink": "喝，饮料", "copy": "复制，副本",
    "bottom": "底部", "separate": "分开", "absolutely": "绝对地", "plane": "飞机",
    "text": "文本", "split": "分裂，分开", "statement": "声明", "campaign": "运动，活动",
    "spring": "春天，弹簧", "guitar": "吉他", "amount": "数量", "addition": "增加",
    "spend": "花费", "rate": "比率", "commercial": "商业的，广告", "movement": "运动，动作",
    "cast": "投，演员阵容", "painting": "绘画，画", "credit": "信用，信贷",
    "producer": "制作人，生产者", "weak": "弱的", "remove": "移除", "apartment": "公寓",
    "fear": "恐惧，害怕", "evil": "邪恶的", "winter": "冬天", "region": "地区",
    "stick": "棍子，粘贴", "moon": "月亮", "warning": "警告", "aircraft": "飞机",
    "prime": "首要的", "mad": "疯的，生气的", "estate": "地产", "entry": "进入，条目",
    "dress": "连衣裙，穿衣", "actual": "实际的", "fault": "过错", "fan": "扇子，迷",
    "shape": "形状", "realize": "意识到，实现", "effort": "努力", "teach": "教",
    "treatment": "治疗，对待", "object": "物体，对象", "mass": "大量，质量",
    "garden": "花园", "executive": "主管", "lay": "放，下蛋", "strength": "力量",
    "rise": "上升", "learning": "学习", "hole": "洞", "concern": "关心，担心",
    "reality": "现实", "beauty": "美，美人", "basis": "基础", "daily": "每日的",
    "jail": "监狱", "switch": "开关，转换", "ratio": "比率", "stock": "股票，库存",
    "electric": "电的", "principal": "主要的，校长", "branch": "树枝，分支", "screen": "屏幕",
    "model": "模型，模特", "trade": "贸易", "missing": "丢失的，失踪的", "battle": "战斗",
    "award": "奖", "scene": "场景", "term": "术语，学期", "current": "当前的，电流",
    "division": "分开，部门", "pick": "挑选，捡", "explain": "解释", "order": "顺序，命令",
    "try": "尝试", "leave": "离开", "discussion": "讨论", "link": "链接，连接",
    "appropriate": "适当的", "board": "木板，董事会", "baby": "婴儿", "section": "部分",
    "front": "前面", "instead": "代替", "heart": "心", "return": "返回",
    "sense": "感觉，意义", "middle": "中间", "character": "性格，角色",
    "professional": "专业的", "add": "加，增加", "door": "门", "train": "火车，训练",
    "save": "救，节省", "send": "发送，送", "market": "市场", "tour": "旅行，参观",
    "legal": "法律的，合法的", "cross": "穿过，十字", "review": "复习，评论",
    "quickly": "快速地", "hair": "头发", "operation": "手术，操作", "reach": "到达",
    "correct": "正确的", "queen": "女王", "dream": "梦，梦想", "gas": "气体，汽油",
    "competition": "比赛，竞争", "respect": "尊重", "build": "建造", "crew": "全体船员，工作人员",
    "expect": "期待，预计", "somewhere": "某处", "construction": "建设，施工",
    "trial": "审判，试验", "fix": "修理，固定", "funny": "好笑的", "arms": "武器",
    "ride": "骑，乘坐", "coast": "海岸", "touch": "触摸", "worry": "担心",
    "focus": "焦点，集中", "wonder": "想知道，奇迹", "carry": "携带，搬",
    "currently": "目前", "foreign": "外国的", "trip": "旅行", "guard": "保卫，警卫",
    "previous": "以前的", "effect": "效果，影响", "catch": "抓住，赶上", "directly": "直接",
    "firm": "公司，坚定的", "glass": "玻璃，玻璃杯", "dear": "亲爱的",
    "anywhere": "任何地方", "mistake": "错误", "multiple": "多个的", "favor": "帮忙，恩惠",
    "huge": "巨大的", "prize": "奖品", "drug": "药，毒品", "avoid": "避免",
    "escape": "逃跑", "spread": "传播，展开", "actress": "女演员", "bear": "熊，承受",
    "restaurant": "餐馆", "ability": "能力", "suit": "西装，适合", "lucky": "幸运的",
    "jump": "跳", "appearance": "外貌，出现", "pool": "水池，游泳池",
    "additional": "额外的", "rain": "雨", "scientific": "科学的", "ma": "妈妈",
    "sex": "性别", "honor": "荣誉", "march": "行军，三月",
    "needs": "需要", "able": "能够的", "thinking": "思考，想法", "matter": "事情，要紧",
    "drop": "滴，落下", "sign": "标志，签名", "interesting": "有趣的", "natural": "自然的",
    "successful": "成功的", "traditional": "传统的", "independent": "独立的",
    "ancient": "古代的", "excellent": "优秀的", "dangerous": "危险的", "careful": "小心的",
    "wonderful": "精彩的", "powerful": "强大的", "useful": "有用的", "golden": "金色的",
    "proud": "自豪的", "unique": "独特的", "busy": "忙的", "glad": "高兴的",
    "tired": "累的", "weird": "古怪的", "rare": "罕见的", "guilty": "有罪的",
    "complex": "复杂的", "quiet": "安静的", "fresh": "新鲜的", "empty": "空的",
    "dry": "干的", "negative": "消极的，否定的", "basic": "基本的", "critical": "关键的，批评的",
    "annual": "每年的", "strange": "奇怪的", "active": "积极的", "direct": "直接的",
    "significant": "重要的", "total": "总的，总数", "beautiful": "美丽的",
})

# Forms the ranking keeps although they are only an inflection of another word.
DROPPED_WORDS = {"greatest", "highest", "needed", "happening", "biggest", "largest"}

# Reviewed by hand over words 1,200 to 2,000 of the library.
MEANING_OVERRIDES.update({
    "expert": "专家", "solution": "解决办法", "instance": "例子", "prefer": "更喜欢",
    "iron": "铁，熨斗", "brand": "品牌", "milk": "牛奶", "script": "剧本，脚本",
    "poetry": "诗歌", "fail": "失败", "chain": "链条，连锁", "crash": "碰撞，坠毁",
    "tank": "坦克，罐", "tax": "税", "apply": "申请，应用", "device": "装置",
    "reasonable": "合理的", "display": "显示，展览", "circle": "圆圈", "gallery": "画廊",
    "rough": "粗糙的", "generation": "一代，产生", "button": "按钮，纽扣",
    "institute": "学院，研究所", "pack": "包，打包", "plain": "平原，朴素的",
    "unlike": "不像", "blame": "责备", "cream": "奶油", "repeat": "重复", "tight": "紧的",
    "self": "自己", "regional": "地区的", "communication": "交流，通信",
    "rear": "后面，养育", "operate": "操作，经营", "uniform": "制服", "ill": "生病的",
    "tip": "小费，尖端", "somewhat": "有点", "chest": "胸", "charity": "慈善",
    "rush": "冲，匆忙", "bound": "一定的，跳跃", "goods": "商品", "expression": "表达，表情",
    "maximum": "最大值", "determine": "决定", "column": "栏，柱", "profile": "简介，轮廓",
    "measure": "测量，措施", "clerk": "职员", "carefully": "仔细地", "associate": "联系，同事",
    "capture": "捕获", "item": "项目，物品", "knock": "敲", "finger": "手指",
    "fantasy": "幻想", "loud": "大声的", "fantastic": "极好的", "patrol": "巡逻",
    "institution": "机构，制度", "mobile": "移动的，手机", "impression": "印象",
    "phrase": "短语", "bath": "洗澡，浴缸", "shell": "贝壳，外壳", "strip": "条，带",
    "violent": "暴力的", "industrial": "工业的", "routine": "常规，例行公事",
    "immediate": "立即的", "affect": "影响", "ignore": "忽视", "origin": "起源",
    "pen": "钢笔，笔", "practical": "实际的，实用的", "swing": "摆动，秋千",
    "formation": "形成，队形", "squadron": "中队", "silence": "沉默", "makeup": "化妆",
    "attractive": "有吸引力的", "contribution": "贡献", "impressive": "令人印象深刻的",
    "incredible": "难以置信的", "external": "外部的", "wrestling": "摔跤", "vacation": "假期",
    "bat": "蝙蝠，球棒", "trap": "陷阱", "alien": "外国人，外星人", "bold": "大胆的",
    "pet": "宠物", "architecture": "建筑", "deeply": "深深地", "gear": "齿轮，装备",
    "elementary": "初级的", "speaker": "说话者，扬声器", "lesson": "课", "outer": "外面的",
    "extraordinary": "非凡的", "worthy": "值得的", "replacement": "替换", "creature": "生物",
    "disagree": "不同意", "organ": "器官", "visible": "看得见的", "counter": "柜台，计数器",
    "hire": "雇用，租", "flat": "平的，公寓", "warm": "温暖的", "soft": "软的",
    "blind": "瞎的", "global": "全球的", "unusual": "不寻常的", "angry": "生气的",
    "sad": "伤心的", "exact": "准确的", "technical": "技术的", "silly": "愚蠢的",
    "nuclear": "核的", "economic": "经济的", "friendly": "友好的", "dirty": "脏的",
    "typical": "典型的", "lovely": "可爱的", "effective": "有效的", "odd": "奇怪的",
    "visual": "视觉的", "digital": "数字的", "comfortable": "舒服的", "cultural": "文化的",
    "tiny": "极小的", "nervous": "紧张的", "internal": "内部的", "temporary": "暂时的",
    "sharp": "锋利的", "creative": "有创意的", "silent": "沉默的", "chemical": "化学的",
    "brilliant": "灿烂的，杰出的", "ordinary": "普通的", "thin": "瘦的，薄的",
    "cheap": "便宜的", "valuable": "宝贵的", "sudden": "突然的", "cute": "可爱的",
    "formal": "正式的", "hungry": "饿的", "random": "随机的", "stable": "稳定的",
    "extreme": "极端的", "awful": "糟糕的", "healthy": "健康的", "sensitive": "敏感的",
    "domestic": "国内的，家庭的", "constant": "不变的", "excited": "兴奋的", "curious": "好奇的",
    "severe": "严重的", "ugly": "丑陋的", "smooth": "光滑的", "lonely": "孤独的",
    "remote": "遥远的，远程", "neutral": "中立的", "noble": "高尚的", "useless": "没用的",
    "accurate": "准确的", "electronic": "电子的", "thick": "厚的", "narrow": "狭窄的",
    "valid": "有效的", "brave": "勇敢的", "concrete": "具体的，混凝土", "medium": "中等的",
    "wooden": "木制的", "illegal": "非法的", "brief": "简短的", "pure": "纯的",
    "relevant": "相关的", "innocent": "无辜的", "capable": "有能力的", "opposite": "相反的",
    "secure": "安全的", "academic": "学术的", "mental": "精神的", "expensive": "贵的",
    "broad": "宽的", "initial": "最初的", "secondary": "次要的", "loose": "松的",
    "fake": "假的", "grave": "坟墓，严重的", "historic": "历史性的", "superior": "上级，优越的",
    "drunk": "喝醉的", "permanent": "永久的", "romantic": "浪漫的", "ridiculous": "可笑的",
    "pleased": "高兴的", "emotional": "情绪的", "decent": "体面的", "outstanding": "杰出的",
})
BLOCKED_WORDS |= {"bullshit", "bastards", "bitches", "fucks", "shits", "damnit", "dammit", "crappy"}

# Reviewed by hand over words 2,000 to 2,900 of the library.
MEANING_OVERRIDES.update({
    "manual": "手册，手工的", "connect": "连接", "stroke": "中风，笔画", "environmental": "环境的",
    "fancy": "花哨的，想要", "alert": "警觉的，警报", "alarm": "警报", "atmosphere": "大气，气氛",
    "identification": "身份证明", "frequency": "频率", "pit": "坑", "unlikely": "不太可能的",
    "ridge": "山脊", "recovery": "恢复", "expedition": "远征，探险", "pound": "磅，敲击",
    "confusion": "混乱，困惑", "shower": "淋浴，阵雨", "slip": "滑倒", "skull": "头骨",
    "counsel": "建议，律师", "strictly": "严格地", "precisely": "精确地", "shield": "盾，保护",
    "depression": "抑郁，萧条", "presentation": "介绍，演示", "bearing": "轴承，举止",
    "trophy": "奖杯", "sheet": "床单，一张", "shelter": "庇护所", "ultimate": "最终的",
    "reveal": "揭示，透露", "clue": "线索", "logic": "逻辑", "exhibit": "展览，展品",
    "distinct": "明显的，不同的", "sailing": "航行", "engage": "参与，吸引",
    "everyday": "日常的", "anchor": "锚", "apparent": "明显的", "coin": "硬币",
    "extend": "延伸，扩展", "priority": "优先", "pour": "倒，灌", "wagon": "马车，货车",
    "resolve": "解决", "composition": "作文，构成", "tribute": "致敬，贡品",
    "accidentally": "意外地", "advise": "建议", "distant": "遥远的", "paragraph": "段落",
    "ram": "公羊，撞击", "difficulty": "困难", "shed": "棚，脱落", "cent": "分",
    "partial": "部分的", "skill": "技能", "cigarette": "香烟", "substance": "物质",
    "genus": "属", "athlete": "运动员", "trailer": "预告片，拖车", "lodge": "小屋，寄宿",
    "mature": "成熟的", "comparison": "比较", "competitive": "竞争的", "assessment": "评估",
    "width": "宽度", "collapse": "倒塌，崩溃", "mansion": "大厦，豪宅", "safely": "安全地",
    "submit": "提交", "scream": "尖叫", "bless": "祝福", "gentle": "温柔的",
    "revolutionary": "革命的", "logical": "合乎逻辑的", "vulnerable": "脆弱的",
    "intellectual": "知识分子，智力的", "martial": "军事的，武术的", "vault": "拱顶，跳跃",
    "guilt": "内疚", "chaos": "混乱", "mechanism": "机制", "ceiling": "天花板",
    "distinction": "区别，荣誉", "orbit": "轨道", "disorder": "混乱，失调", "warehouse": "仓库",
    "drill": "钻，操练", "bore": "使厌烦", "frequent": "频繁的", "tap": "轻敲，水龙头",
    "harsh": "严厉的", "laundry": "洗衣店，要洗的衣服", "civilization": "文明",
    "eternal": "永恒的", "conductor": "指挥，导体", "veteran": "老兵，老手", "autumn": "秋天",
    "fascinating": "迷人的", "jerk": "猛拉", "evaluation": "评价", "porch": "门廊",
    "investigator": "调查员", "burnt": "烧焦的", "streak": "条纹", "motive": "动机",
    "absurd": "荒谬的", "soda": "苏打水", "flip": "翻转", "stamp": "邮票，盖章",
    "hut": "小屋", "revert": "恢复", "magnificent": "壮丽的", "grain": "谷物，颗粒",
    "freight": "货物，货运", "clown": "小丑", "dull": "乏味的，迟钝的", "privilege": "特权",
    "assassination": "暗杀", "convert": "转换", "segment": "部分，片段", "curve": "曲线",
    "virtual": "虚拟的", "convenient": "方便的", "tide": "潮汐", "strain": "拉紧，压力",
    "divide": "分开，除", "excellence": "优秀", "tire": "轮胎，疲倦", "happily": "高兴地",
    "setup": "设置", "breeding": "繁殖", "hatch": "孵化，舱口", "tin": "锡，罐头",
    "cargo": "货物", "humor": "幽默", "chip": "芯片，碎片", "execution": "执行，处决",
    "objective": "目标，客观的", "flesh": "肉", "grateful": "感激的", "patch": "补丁，斑块",
    "delay": "延迟", "intense": "强烈的", "outfit": "全套服装", "lecture": "讲座",
    "pursue": "追求，追赶", "rap": "说唱，敲击", "maid": "女佣", "welfare": "福利",
    "neat": "整洁的", "rural": "农村的", "cruise": "巡航，乘船游览", "custom": "习俗",
    "exposure": "暴露，曝光", "rapid": "快速的", "compound": "化合物，复合的",
    "preserve": "保存", "crush": "压碎，迷恋", "municipal": "市政的", "equally": "同样地",
    "goddess": "女神", "peaceful": "和平的，宁静的", "concentration": "集中，浓度",
    "verify": "核实", "administrator": "管理员", "recover": "恢复", "retire": "退休",
    "frog": "青蛙", "attraction": "吸引，景点", "layer": "层", "tourist": "游客",
    "wreck": "残骸，破坏", "temporarily": "暂时", "contrast": "对比", "explore": "探索",
    "tension": "紧张", "initiative": "主动性，倡议", "confession": "坦白，供认",
    "instant": "即时的，瞬间", "visitor": "访客", "integrity": "正直，完整", "disk": "磁盘，圆盘",
    "bare": "赤裸的", "beloved": "心爱的", "ton": "吨", "toast": "吐司，敬酒",
    "rebel": "反叛者，造反", "instructor": "教练，讲师", "polite": "礼貌的",
    "promising": "有前途的", "eliminate": "消除", "verdict": "裁决", "unconscious": "昏迷的，无意识的",
    "annoying": "讨厌的", "abortion": "流产，堕胎", "elaborate": "详尽的，精心制作的",
    "suspension": "暂停，悬挂", "conviction": "定罪，信念", "couch": "沙发", "vague": "模糊的",
    "publicly": "公开地", "carriage": "马车，车厢", "sponsor": "赞助商", "scenario": "情景，剧本",
    "breach": "违反，缺口", "prosecutor": "检察官", "advocate": "提倡，倡导者", "collector": "收藏家",
    "rotten": "腐烂的", "bizarre": "古怪的", "output": "输出，产量", "workshop": "车间，研讨会",
    "dental": "牙科的", "healing": "治愈", "steady": "稳定的", "thorough": "彻底的",
    "mysterious": "神秘的", "pleasant": "愉快的", "absolute": "绝对的", "automatic": "自动的",
    "anonymous": "匿名的", "consistent": "一致的", "universal": "普遍的", "legitimate": "合法的",
    "contrary": "相反的", "clever": "聪明的", "vast": "广阔的", "remarkable": "出色的",
    "exclusive": "独家的", "identical": "相同的", "suspicious": "可疑的", "precious": "珍贵的",
    "boring": "无聊的", "rude": "无礼的", "handsome": "英俊的", "intelligent": "聪明的",
    "divine": "神圣的", "defensive": "防御的", "tropical": "热带的", "wealthy": "富有的",
    "ideal": "理想的", "considerable": "相当多的", "unnecessary": "不必要的", "essential": "必要的",
    "loyal": "忠诚的", "medieval": "中世纪的", "mistaken": "错误的", "pale": "苍白的",
    "mechanical": "机械的", "experimental": "实验的", "controversial": "有争议的",
    "strict": "严格的", "nasty": "令人讨厌的", "enormous": "巨大的", "unhappy": "不快乐的",
    "awkward": "尴尬的", "mutual": "相互的", "deaf": "聋的", "hostile": "敌对的",
    "shy": "害羞的", "terrific": "极好的", "diplomatic": "外交的", "cruel": "残忍的",
    "genuine": "真正的", "invisible": "看不见的", "bitter": "苦的", "efficient": "高效的",
    "radical": "激进的", "scary": "吓人的", "colonial": "殖民的", "eligible": "有资格的",
    "clinical": "临床的", "preliminary": "初步的", "magical": "神奇的", "tragic": "悲惨的",
    "artificial": "人工的", "awake": "醒着的", "unfortunate": "不幸的", "bored": "厌倦的",
    "urgent": "紧急的", "tense": "紧张的", "fundamental": "根本的", "strategic": "战略的",
    "painful": "痛苦的", "monthly": "每月的", "shallow": "浅的", "unexpected": "意外的",
    "tender": "温柔的", "organic": "有机的", "faithful": "忠实的", "deadly": "致命的",
    "precise": "精确的", "unfair": "不公平的", "oral": "口头的", "ashamed": "惭愧的",
    "intact": "完整的", "conventional": "传统的", "fatal": "致命的", "adjacent": "相邻的",
    "occasional": "偶尔的", "linear": "线性的", "vertical": "垂直的", "magnetic": "有磁性的",
    "lazy": "懒的", "static": "静态的", "collective": "集体的", "legendary": "传奇的",
    "crucial": "关键的", "modest": "谦虚的", "blonde": "金发的", "dramatic": "戏剧性的",
    "desperate": "绝望的", "suitable": "合适的", "liberal": "自由的，自由派",
    "conservative": "保守的", "substantial": "大量的，实质的", "sole": "唯一的",
    "inappropriate": "不合适的", "biological": "生物的", "imperial": "帝国的", 
})
DROPPED_WORDS |= {"beaten", "youngest", "thou", "thee", "thy"}
MEANING_OVERRIDES.update({
    "magistrate": "地方法官", "chant": "吟唱", "jealousy": "嫉妒", "flank": "侧面",
    "superb": "极好的", "invalid": "无效的", "immature": "不成熟的", "sunlight": "阳光",
    "punish": "惩罚", "treasurer": "财务主管", "dwelling": "住所", "dependent": "依赖的",
    "interim": "临时的", "caring": "关爱的", "weigh": "称重", "construct": "建造",
    "tremendous": "巨大的", "filthy": "肮脏的", "crude": "粗糙的", "intimate": "亲密的",
    "stiff": "僵硬的", "fierce": "激烈的", "redundant": "多余的", "colorful": "多彩的",
    "miserable": "悲惨的", "realistic": "现实的", "problematic": "有问题的",
    "meaningless": "无意义的", "profound": "深刻的", "inferior": "较差的", "orderly": "整齐的",
    "brutal": "残忍的", "premature": "过早的", "favorable": "有利的", "nationwide": "全国的",
    "youthful": "年轻的", "atomic": "原子的", "satisfactory": "令人满意的", "meaningful": "有意义的",
    "miniature": "微型的", "transparent": "透明的", "inconsistent": "不一致的",
})
DROPPED_WORDS |= {"pearls"}

# Wiki markup, abbreviations and foreign words that the rankings carry as if they were words.
DROPPED_WORDS |= set("""
th com em en redirect ya et mon se von ho es ls ln du der fr mi ex di sec pm op na ref hon con ba
cos im kinda lets bout pro info tech auto non wed ad la le al de el da lo ii iii iv www http
used came became missed agreed shown marked granted marks agents bills bucks angels blew frozen
mines beings needing listening proven gentlemen
""".split())

# Common words that the dictionary gives no exact gloss for.
MEANING_OVERRIDES.update({
    "please": "请", "sure": "确定的，当然", "sorry": "对不起，抱歉的", "dead": "死的",
    "sister": "姐妹", "kid": "孩子", "advice": "建议，忠告", "sick": "生病的",
    "chicken": "鸡，鸡肉", "top": "顶部，最高的", "away": "离开，远离", "old": "老的，旧的",
    "two": "二，两", "another": "另一个", "born": "出生的", "guy": "家伙", "league": "联盟",
    "somebody": "某人", "interested": "感兴趣的", "production": "生产，制作", "twice": "两次",
    "episode": "一集，插曲", "hurt": "伤害，疼", "anybody": "任何人", "subsequent": "随后的",
    "anymore": "不再", "highly": "高度地，非常", "recent": "最近的", "physical": "身体的，物理的",
    "apart": "分开", "seriously": "认真地，严重地", "medicine": "药，医学", "centre": "中心",
    "impossible": "不可能的", "minor": "较小的，未成年人", "musical": "音乐的，音乐剧",
    "wake": "醒来，叫醒", "religious": "宗教的", "aware": "意识到的", "attorney": "律师",
    "favorite": "最喜欢的", "favourite": "最喜欢的", "bell": "铃，钟", "cousin": "堂兄弟姐妹，表兄弟姐妹",
    "presence": "存在，出席", "web": "网", "theatre": "剧院", "sport": "运动", "officially": "正式地",
    "mess": "混乱", "super": "超级的", "permission": "允许", "tape": "磁带，胶带",
    "deputy": "副手，副的", "surprised": "惊讶的", "opera": "歌剧", "historical": "历史的",
    "squad": "小队", "perfectly": "完美地", "somehow": "不知怎么地", "facility": "设施",
    "shortly": "不久", "debut": "首次登台", "classic": "经典的", "rid": "摆脱", "sake": "缘故",
    "lab": "实验室", "threat": "威胁", "honour": "荣誉", "jazz": "爵士乐", "mainly": "主要地",
    "internet": "互联网", "grandfather": "祖父，外祖父", "billion": "十亿", "scared": "害怕的",
    "cop": "警察", "hockey": "曲棍球", "wet": "湿的", "session": "会议，一段时间", "bowl": "碗",
    "nomination": "提名", "aboard": "在船上，在车上", "comic": "漫画，滑稽的", "fortune": "财富，运气",
    "chamber": "室，议院", "badly": "严重地，很坏地", "favour": "帮忙，恩惠", "delivery": "递送",
    "relief": "宽慰，救济", "documentary": "纪录片", "mall": "商场", "regiment": "团",
    "retirement": "退休", "warrant": "授权令，保证", "dude": "老兄", "initially": "最初",
    "fairly": "相当，公平地", "afford": "买得起", "literally": "字面上，简直", "violation": "违反",
    "naval": "海军的", "grandmother": "祖母，外祖母", "urban": "城市的", "log": "原木，日志",
    "physics": "物理", "battalion": "营", "corporate": "公司的", "strongly": "强烈地",
    "ultimately": "最终", "translation": "翻译", "behalf": "代表", "massive": "巨大的",
    "defence": "防御", "dollar": "美元", "sector": "部门，领域", "math": "数学", "colour": "颜色",
    "storage": "储存", "pig": "猪", "alcohol": "酒精", "pitch": "球场，音高", "typically": "通常",
    "moral": "道德的", "punk": "朋克", "forth": "向前", "sacred": "神圣的", "educational": "教育的",
    "honestly": "说实话，诚实地", "lap": "膝部，一圈", "chocolate": "巧克力", "programme": "节目，计划",
    "primarily": "主要地", "perspective": "观点，透视", "technically": "技术上", "classical": "古典的",
    "hip": "臀部", "cattle": "牛", "horrible": "可怕的", "twin": "双胞胎", "boom": "繁荣，隆隆声",
    "suite": "套房", "versus": "对", "cab": "出租车", "spiritual": "精神的", "chemistry": "化学",
    "opposition": "反对，反对派", "selection": "选择", "electrical": "电的", "dumb": "哑的，笨的",
    "criteria": "标准", "acid": "酸", "raw": "生的，原始的", "presidential": "总统的",
    "surgeon": "外科医生", "partnership": "合伙关系", "kit": "成套工具", "custody": "监护，拘留",
    "decade": "十年", "jealous": "嫉妒的", "regardless": "不管", "establishment": "建立，机构",
    "gross": "总的，恶心的", "commit": "犯，承诺", "successfully": "成功地", "pizza": "比萨饼",
    "jet": "喷气式飞机", "absence": "缺席", "rarely": "很少", "frankly": "坦白地说",
    "database": "数据库", "click": "点击", "automatically": "自动地", "glasses": "眼镜",
    "acceptable": "可接受的", "literary": "文学的", "artistic": "艺术的", "fee": "费用",
    "horror": "恐怖", "update": "更新", "penny": "便士", "behaviour": "行为", "involvement": "参与",
    "brigade": "旅，队", "largely": "主要地", "enforcement": "执行", "terrorist": "恐怖分子",
    "correctly": "正确地", "mighty": "强大的", "commonly": "通常", "hood": "兜帽",
    "robbery": "抢劫", "labour": "劳动", "qualify": "取得资格", "genetic": "遗传的",
    "resort": "度假胜地", "membership": "会员资格", "meantime": "同时", "pump": "泵",
    "footage": "片段，镜头", "cricket": "板球，蟋蟀", "vampire": "吸血鬼", "blast": "爆炸",
    "observation": "观察", "someday": "总有一天", "brass": "黄铜", "skip": "跳过",
    "departure": "离开，出发", "mere": "仅仅的", "publicity": "宣传", "loop": "环，循环",
    "essentially": "本质上", "organisation": "组织", "vocal": "声音的，歌唱部分", "solar": "太阳的",
    "irrelevant": "无关的", "differently": "不同地", "reign": "统治", "physically": "身体上",
    "airline": "航空公司", "champagne": "香槟", "registration": "登记，注册", "cathedral": "大教堂",
    "aggressive": "好斗的，积极进取的", "carbon": "碳", "legally": "合法地", "psychological": "心理的",
    "depend": "依靠，取决于", "vital": "至关重要的", "operational": "运行的", "offensive": "冒犯的，进攻",
    "gay": "同性恋的", "sexual": "性的", "suicide": "自杀", "cow": "奶牛",
})

# Reviewed by hand over the rest of the library.
BLOCKED_WORDS |= {"hooker", "prostitution", "whores"}
MEANING_OVERRIDES.update({
    "prostitute": "妓女", "hybrid": "混合的，杂交品种", "fool": "傻瓜，愚弄", "boil": "煮沸",
    "force": "力量，强迫", "consumption": "消费", "dash": "猛冲，破折号", "handy": "方便的",
    "puzzle": "谜，难题", "deed": "行为，契约", "mentor": "导师", "valve": "阀门",
    "shade": "阴凉处", "separately": "分别地", "ambitious": "有雄心的", "mortal": "致命的，凡人",
    "anxiety": "焦虑", "exotic": "异国的", "coastal": "沿海的", "gossip": "闲话",
    "exceptional": "杰出的", "locally": "在当地", "utterly": "完全", "straw": "稻草，吸管",
    "gently": "轻轻地", "array": "数组，一系列", "tricky": "棘手的", "authentic": "真正的",
    "unstable": "不稳定的", "accuracy": "准确性", "liable": "有责任的，易于", "herd": "兽群",
    "pupil": "学生，瞳孔", "furious": "狂怒的", "bulk": "大部分，大量", "employ": "雇用",
    "lame": "跛的，蹩脚的", "sincerely": "真诚地", "vector": "向量", "doom": "厄运",
    "merchandise": "商品", "tick": "滴答声，对号", "puppy": "小狗", "groom": "新郎",
    "extract": "提取", "presently": "目前，不久", "dip": "浸，蘸", "blunt": "钝的，直率的",
    "bartender": "调酒师", "unpleasant": "令人不快的", "shocking": "令人震惊的",
    "amusement": "娱乐", "succession": "继承，连续", "cluster": "群，簇", "evident": "明显的",
    "accidental": "意外的", "outrageous": "骇人的", "disturbance": "干扰，骚乱",
    "paperwork": "文书工作", "humanitarian": "人道主义的", "acceptance": "接受",
    "delicate": "精致的，脆弱的", "insert": "插入", "swallow": "吞，燕子", "differ": "不同",
    "urge": "催促，冲动", "probability": "概率", "vacant": "空的", "leap": "跳",
    "paste": "糨糊，粘贴", "plea": "恳求，抗辩", "faint": "晕倒，微弱的", "insight": "洞察力",
    "narrative": "叙述", "wit": "机智", "circular": "圆形的", "openly": "公开地",
    "flute": "长笛", "sphere": "球体，领域", "compatible": "兼容的", "spine": "脊柱",
    "heating": "供暖", "dismiss": "解雇，驳回", "prescription": "处方", "reconsider": "重新考虑",
    "confidential": "机密的", "shrimp": "虾", "aisle": "过道", "plaque": "匾，牌",
    "occupy": "占领，占用", "diversity": "多样性", "urine": "尿", "hopeless": "没希望的",
    "deliberate": "故意的", "tow": "拖", "delight": "高兴", "peel": "剥，果皮",
    "revision": "修订", "wool": "羊毛", "maternal": "母亲的", "revolt": "反抗，起义",
    "royalty": "王室，版税", "anxious": "焦虑的", "endless": "无尽的", "harmless": "无害的",
    "adequate": "足够的", "spectacular": "壮观的", "pointless": "无意义的", "peculiar": "奇特的",
    "fortunate": "幸运的", "messy": "凌乱的", "marvelous": "了不起的", "sincere": "真诚的",
    "solitary": "孤独的", "helpless": "无助的", "sour": "酸的", "naive": "天真的",
    "ignorant": "无知的", "diverse": "多样的", "compact": "紧凑的", "moderate": "适中的",
    "synthetic": "人造的", "insufficient": "不足的", "unrelated": "无关的", "reluctant": "不情愿的",
    "definite": "确定的", "realistic": "现实的", "sore": "疼痛的", "unaware": "不知道的",
    "voluntary": "自愿的", "hairy": "多毛的", "probable": "很可能的", "structural": "结构的",
})
MEANING_OVERRIDES.update({"next": "下一个，其次", "suggestion": "建议，意见", "barely": "几乎不，仅仅",
                          "suppose": "认为，假定", "neighboring": "邻近的", "certainty": "确定"})
